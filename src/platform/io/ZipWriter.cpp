/*
 * Builds a zip archive from entries held in memory. WriteFile checks all names, opens the archive,
 * passes each entry to AddEntry and closes it. Entry data is only read and compressed during
 * zip_close, so the entries must stay unchanged until then.
 */
#include "platform/io/ZipWriter.h"

#include <zip.h>

#include <cstdio>
#include <set>

namespace tiles {

namespace {

bool AddEntry(zip_t* archive, const ZipWriter::Entry& entry) {
  // The source borrows the bytes (freep = 0); they outlive the archive's close below.
  zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // A successful zip_file_add takes over the source; only after a failed one must it be freed
  // here.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  const zip_int32_t method = entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 9) == 0 &&
         zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(ZipWriter::kEntryTime), 0) == 0;
}

}  // namespace

bool ZipWriter::WriteFile(const std::string& path, const std::vector<Entry>& entries,
                          std::string& error) {
  std::set<std::string> names;
  for (const Entry& entry : entries) {
    // Names are checked before zip_open, so a bad list such as "a", "b", "a" fails without
    // touching the target.
    if (entry.name.empty() || !names.insert(entry.name).second) {
      error = "cannot write archive '" + path + "': empty or repeated entry name '" + entry.name + "'";
      return false;
    }
  }
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive, ignoring the entries of a file already at the path.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t why;
    zip_error_init_with_code(&why, code);
    error = "cannot write archive '" + path + "': " + zip_error_strerror(&why);
    zip_error_fini(&why);
    return false;
  }
  for (const Entry& entry : entries) {
    if (!AddEntry(archive, entry)) {
      // The message belongs to the archive, so it is copied before zip_discard frees it.
      error = "cannot write archive '" + path + "': " + zip_strerror(archive);
      zip_discard(archive);
      return false;
    }
  }
  // libzip writes the archive to a temporary file and renames it over `path` on close.
  if (zip_close(archive) != 0) {
    error = "cannot write archive '" + path + "': " + zip_strerror(archive);
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    return false;
  }
  return true;
}

}  // namespace tiles
