/*
 * Checks the request, encodes the samples into a ".part" file beside the target and renames it
 * over the target as the last step. An Ogg file is also read back after closing and its page
 * serials are rewritten through AudioEncoder before the rename. A failure on the way removes the
 * temporary file and leaves the target as it was.
 */
#include "platform/audio/AudioWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioEncoder.h"

namespace tiles {

namespace {

// A value outside the enum gives 0, which sf_format_check refuses in WriteFile.
int FormatCode(AudioWriter::Format format) {
  switch (format) {
    case AudioWriter::Format::OggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case AudioWriter::Format::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case AudioWriter::Format::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioWriter::Format::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  }
  return 0;
}

// Writes every frame in blocks so clipping needs no copy of the whole song.
bool WriteFrames(SNDFILE* file, const std::vector<float>& samples, int channels) {
  constexpr size_t kBlock = 4096;
  std::vector<float> block;
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  for (size_t start = 0; start < frames; start += kBlock) {
    // The last block may be shorter: 10000 frames go out as 4096, 4096 and 1808.
    const size_t count = std::min(kBlock, frames - start);
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(start * channels);
    block.assign(first, first + static_cast<std::ptrdiff_t>(count * channels));
    for (float& s : block) s = std::clamp(s, -1.0f, 1.0f);
    if (sf_writef_float(file, block.data(), static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count)) {
      return false;
    }
  }
  return true;
}

// libsndfile draws an Ogg stream's serial number at random; one fixed serial makes the same samples
// the same bytes, so a song built again is not a changed song.
bool FixOggSerial(const std::string& path) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that did not open has its fail bit set but not its end bit, and is refused here. The
    // enclosing braces close the input before the same path is opened again and truncated.
    if (!in.good() && !in.eof()) return false;
  }
  if (!AudioEncoder::FixOggSerial(bytes)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace

bool AudioWriter::WriteFile(const std::string& path, const std::vector<float>& samples,
                            const Options& options, std::string& error) {
  // The channel count is tested before the modulo, which would otherwise divide by zero. Samples
  // must fill whole frames: 5 values for 2 channels are refused, while an empty vector passes as 0
  // frames.
  if (path.empty() || options.channels < 1 || options.sampleRate < 1 ||
      samples.size() % static_cast<size_t>(options.channels) != 0) {
    error = "cannot write sound file '" + path + "': bad path, channel count or sample rate";
    return false;
  }
  SF_INFO info{};
  info.samplerate = options.sampleRate;
  info.channels = options.channels;
  info.format = FormatCode(options.format);
  if (!sf_format_check(&info)) {
    error = "cannot write sound file '" + path + "': format not supported by libsndfile";
    return false;
  }
  const std::string temporary = path + ".part";
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot write sound file '" + path + "': " + sf_strerror(nullptr);
    return false;
  }
  if (options.format == Format::OggVorbis) {
    // sf_command takes a pointer to a mutable double, hence the clamped local copy.
    double quality = std::clamp(options.quality, 0.0, 1.0);
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  }
  const bool written = WriteFrames(file, samples, options.channels);
  // The reason is fetched while the handle still exists, since the next line closes it.
  const std::string reason = written ? "" : sf_strerror(file);
  // The close comes first in the condition so that it runs even after a failed write, and so that
  // the serial fix sees the finished file.
  const bool closed = sf_close(file) == 0 && (options.format != Format::OggVorbis || FixOggSerial(temporary));
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot write sound file '" + path + "': " + (reason.empty() ? "write failed" : reason);
    return false;
  }
  return true;
}

}  // namespace tiles
