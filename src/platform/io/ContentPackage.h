// ContentPackage: a level bundle file (a zip archive) and the named assets inside it.
//
//   ContentPackage package;
//   if (package.Open(Files::PathOf("datalevel_12"))) {
//     std::string chart;  std::vector<std::uint8_t> song;
//     package.LoadText("level_12", chart);
//     package.LoadAudio("song_12", song);
//     package.Close();  // the assets stay with the caller
//   }
//
// Assets are looked up by their exact entry names and read into memory; nothing is ever
// extracted to disk. An asset whose unpacked size is over its cap (a chart over 16 MB, a
// song over 256 MB) is refused as broken, whatever size its header claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct zip;

namespace tiles {

class ContentPackage {
 public:
  static constexpr std::size_t kMaxTextBytes = std::size_t{16} << 20;
  static constexpr std::size_t kMaxAudioBytes = std::size_t{256} << 20;

  ContentPackage() = default;
  ~ContentPackage();
  ContentPackage(const ContentPackage&) = delete;
  ContentPackage& operator=(const ContentPackage&) = delete;

  // False, with error(), when the file is missing, not a zip or damaged.
  bool Open(const std::string& path);
  // The same for a bundle held in memory (a downloaded body, checked before it is saved);
  // `label` names it in errors. The bytes are the caller's and must outlive the package.
  bool OpenBytes(std::span<const std::uint8_t> bytes, const std::string& label);
  void Close();
  bool IsOpen() const { return archive_ != nullptr; }

  // False, with error() and `out` empty, when the asset is missing, broken or over its cap.
  bool LoadText(const std::string& name, std::string& out);
  bool LoadAudio(const std::string& name, std::vector<std::uint8_t>& out);

  bool Contains(const std::string& name) const;
  const std::string& error() const { return error_; }

  // Tests lower the caps to check the refusal without building huge assets.
  void SetCaps(std::size_t maxTextBytes, std::size_t maxAudioBytes);

 private:
  bool ReadEntry(const std::string& name, std::size_t cap, std::vector<std::uint8_t>& out);

  zip* archive_ = nullptr;
  std::string path_;
  std::string error_;
  std::size_t maxText_ = kMaxTextBytes;
  std::size_t maxAudio_ = kMaxAudioBytes;
};

}  // namespace tiles
