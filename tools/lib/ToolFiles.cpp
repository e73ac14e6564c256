/*
 * Moves whole files between disk and a string; failure comes back as false with a message that
 * names the caller's path, not the temporary's.
 */
#include "ToolFiles.h"

#include <cstdio>
#include <fstream>

#include "platform/io/Files.h"

namespace tiles {

bool ToolFiles::Read(const std::string& path, std::string& bytes, std::string& error) {
  if (Files::ReadTextFile(path, bytes)) return true;
  error = path + ":0: cannot read the file";
  return false;
}

bool ToolFiles::Write(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream failed, so this one test covers them and the flush.
    if (!out.flush()) {
      std::remove(temporary.c_str());
      error = path + ": cannot write the file";
      return false;
    }
  }
  // The scope above has already closed the stream, so all bytes are handed over before the rename.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = path + ": cannot write the file";
    return false;
  }
  return true;
}

}  // namespace tiles
