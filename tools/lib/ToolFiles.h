// ToolFiles: whole-file reads and writes for the content tools.
//
// Writes go to a temporary file beside the target and are renamed over it, so a tool that fails
// or is stopped never leaves a half file for the build to take as done.
#pragma once

#include <string>
#include <vector>

namespace tiles {

class ToolFiles {
 public:
  static bool Read(const std::string& path, std::string& bytes, std::string& error);
  static bool Write(const std::string& path, const std::string& bytes, std::string& error);
};

}  // namespace tiles
