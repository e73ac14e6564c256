/*
 * Builds one level's archive in memory from its chart and song files, checking both inputs before
 * the bundle is written, so a refused chart or song produces no archive.
 */
#include "LevelBundle.h"

#include "LevelChart.h"
#include "ToolFiles.h"
#include "platform/io/ZipWriter.h"

namespace tiles {

bool LevelBundle::Pack(int id, const std::string& chartPath, const std::string& songPath,
                       const std::string& bundlePath, std::string& error) {
  if (id < 1) {
    error = "level id must be 1 or more, not " + std::to_string(id);
    return false;
  }
  std::string chartText, song;
  LevelChart chart;
  // The parsed chart serves only as a check; what gets packed is the text exactly as it was read.
  if (!ToolFiles::Read(chartPath, chartText, error) ||
      !LevelChart::Parse(chartPath, chartText, chart, error) ||
      !ToolFiles::Read(songPath, song, error)) {
    return false;
  }
  // The comparison also fails on a song shorter than four bytes, so an empty file is refused here.
  if (song.compare(0, 4, "OggS") != 0) {
    error = songPath + ":0: not an Ogg file";
    return false;
  }
  const std::vector<ZipWriter::Entry> entries = {
      {ChartName(id), std::vector<unsigned char>(chartText.begin(), chartText.end()), true},
      {SongName(id), std::vector<unsigned char>(song.begin(), song.end()), false}};
  return ZipWriter::WriteFile(bundlePath, entries, error);
}

}  // namespace tiles
