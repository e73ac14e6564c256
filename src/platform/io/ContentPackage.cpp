/*
 * Reads named entries of a zip archive into memory through libzip. Open and OpenBytes first close
 * any earlier archive, so a failed open leaves the package closed with the reason in error_.
 * LoadText and LoadAudio both go through ReadEntry, which differs for them only in the cap, and
 * which leaves the output empty on failure.
 */
#include "platform/io/ContentPackage.h"

#include <zip.h>

#include <algorithm>

namespace tiles {

ContentPackage::~ContentPackage() { Close(); }

bool ContentPackage::Open(const std::string& path) {
  Close();
  path_ = path;
  error_.clear();
  int code = 0;
  // ZIP_CHECKCONS: a file cut short or with a central directory that does not match its
  // entries is refused here rather than half read later.
  archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive_) return true;
  switch (code) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
      error_ = "cannot open the bundle " + path;
      break;
    case ZIP_ER_NOZIP:
      error_ = "the bundle " + path + " is not a zip archive";
      break;
    default: {
      zip_error_t e;
      zip_error_init_with_code(&e, code);
      // The message text belongs to e, so it is copied into error_ before zip_error_fini releases
      // it.
      error_ = "the bundle " + path + " is damaged: " + zip_error_strerror(&e);
      zip_error_fini(&e);
    }
  }
  return false;
}

bool ContentPackage::OpenBytes(std::span<const std::uint8_t> bytes, const std::string& label) {
  Close();
  path_ = label;
  error_.clear();
  zip_error_t e;
  zip_error_init(&e);
  // The buffer stays the caller's (freep 0); the archive reads it in place.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &e);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &e);
    // The archive takes over the source only when the open succeeds; after a failure it is still
    // ours to free.
    if (!archive_) zip_source_free(source);
  }
  if (!archive_) error_ = "the bundle " + label + " is not a sound zip archive: " + zip_error_strerror(&e);
  zip_error_fini(&e);
  return archive_ != nullptr;
}

// Clearing the pointer makes a second Close do nothing, which the destructor relies on after an
// explicit one. The last error stays readable.
void ContentPackage::Close() {
  if (archive_) zip_discard(archive_);  // read-only: nothing to write back
  archive_ = nullptr;
}

bool ContentPackage::Contains(const std::string& name) const {
  return archive_ && zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

void ContentPackage::SetCaps(std::size_t maxTextBytes, std::size_t maxAudioBytes) {
  maxText_ = maxTextBytes;
  maxAudio_ = maxAudioBytes;
}

bool ContentPackage::ReadEntry(const std::string& name, std::size_t cap,
                               std::vector<std::uint8_t>& out) {
  out.clear();
  if (!archive_) {
    error_ = "no bundle is open to read " + name + " from";
    return false;
  }
  // The exact name: no case folding, no directory stripping.
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
  if (index < 0) {
    error_ = "the bundle " + path_ + " has no asset " + name;
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  // Refuses an oversized entry before unpacking any of it. When the header gives no size, the read
  // loop below enforces the cap instead.
  if (zip_stat_index(archive_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > cap) {
    error_ = "the asset " + name + " of " + path_ + " is too large (" + std::to_string(st.size) +
             " bytes)";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file) {
    error_ = "the asset " + name + " of " + path_ + " cannot be read: " + zip_strerror(archive_);
    return false;
  }
  // Read against the cap, not the header's claim: a lying header cannot make us read more.
  const std::size_t expected = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::size_t>(st.size) : 0;
  // The spare byte leaves room for the read that returns 0 at the end: an entry of 1000 bytes gets
  // a buffer of 1001 and needs no growth. The limit is cap + 1, since one byte too many is enough
  // to prove the entry is over its cap.
  out.resize(expected + 1 <= cap ? expected + 1 : cap + 1);
  std::size_t filled = 0;
  bool broken = false;
  for (;;) {
    if (filled == out.size()) {
      // A full buffer of cap + 1 bytes settles it, so reading stops. A smaller one grows, for
      // example from 1001 to 6098 bytes, but not beyond cap + 1.
      if (out.size() > cap) break;
      out.resize(std::min(cap + 1, out.size() * 2 + 4096));
    }
    const zip_int64_t n = zip_fread(file, out.data() + filled, out.size() - filled);
    if (n < 0) {
      broken = true;
      break;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (broken) error_ = "the asset " + name + " of " + path_ + " is damaged: " + zip_file_strerror(file);
  zip_fclose(file);
  if (!broken && filled > cap) {
    error_ = "the asset " + name + " of " + path_ + " is larger than its cap of " +
             std::to_string(cap) + " bytes";
    broken = true;
  }
  if (broken) {
    out.clear();
    // Clearing alone would keep the capacity, which can be as large as the cap.
    out.shrink_to_fit();
    return false;
  }
  out.resize(filled);
  return true;
}

bool ContentPackage::LoadText(const std::string& name, std::string& out) {
  out.clear();
  std::vector<std::uint8_t> bytes;
  if (!ReadEntry(name, maxText_, bytes)) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool ContentPackage::LoadAudio(const std::string& name, std::vector<std::uint8_t>& out) {
  return ReadEntry(name, maxAudio_, out);
}

}  // namespace tiles
