// Files: the app's private data dir (saved progress, saved level bundles).
//
// Files are named relative to the private data dir; a name is one plain file name (no
// path separators, not "." or "..", no NUL), so nothing is ever written outside it. The dir
// is the one given to SetPrivateDir (--storage), else the per-user app data dir
// ($XDG_DATA_HOME/tiles, else ~/.local/share/tiles); it is created on first use. A dir that
// cannot be made (a file in the way, no permission) is said in one log line; the run then
// plays without saving: writes are skipped and reads find nothing.
//
// ReadTextFile and ReadBinaryFile take a full path instead: they read game data wherever it
// is, and write nothing. ReadLimitedFile reads a file a person names (a script), at most a
// given size, streamed, so an endless or huge source is refused without being held.
//
// WriteAllBytes is atomic: the bytes go to a temporary file in the same dir, are flushed to
// disk, and the file is then renamed over the final name, so a process killed mid-write
// leaves either the old file or the new one, never half a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tiles {

class Files {
 public:
  // "" returns to the per-user default.
  static void SetPrivateDir(const std::string& dir);
  // The dir in use (created when missing); "" when no dir can be found or made (logged once).
  static std::string PrivateDir();

  static bool IsValidName(const std::string& name);
  // The full path of `name` in the private dir; "" for a bad name (logged).
  static std::string PathOf(const std::string& name);

  // A plain file is there (a link is not followed: a link is no file of ours).
  static bool Exists(const std::string& name);
  // Removes `name` when it is there but is no plain file (a dir with all in it, a link, not
  // followed, a pipe), and says what it was ("a directory", "a link", "a pipe", "a special
  // file"); "" when it is a plain file or is not there.
  static std::string RemoveUnlessFile(const std::string& name);
  // False (and `out` empty) when the file is missing or unreadable.
  static bool ReadAllBytes(const std::string& name, std::vector<std::uint8_t>& out);
  // False (logged) when the bytes could not be written; the final name is then untouched.
  static bool WriteAllBytes(const std::string& name, std::span<const std::uint8_t> bytes);
  static bool Delete(const std::string& name);
  // Renames `from` over `to` (both in the private dir) once the file is on disk, so a
  // process killed meanwhile leaves either name whole; false (logged) when it cannot.
  static bool Rename(const std::string& from, const std::string& to);

  // The whole file at `path` (any dir), as it stands; false (and `out` empty) when it cannot
  // be opened.
  static bool ReadTextFile(const std::string& path, std::string& out);
  static bool ReadBinaryFile(const std::string& path, std::vector<std::uint8_t>& out);
  // The file at `path` if it holds at most `maxBytes`; else false, `out` empty and `why` one
  // phrase: "cannot be read (...)", "is a directory", "is larger than N bytes".
  static bool ReadLimitedFile(const std::string& path, std::size_t maxBytes, std::string& out, std::string& why);
};

}  // namespace tiles
