/*
 * Encodes float frames as Ogg Vorbis into a growing byte vector, which libsndfile reaches only
 * through five callbacks and a pointer to Memory. Open sets up the handle, Write clips and encodes
 * one block per call, and Finish closes the stream, rewrites its page serials and checksums and
 * moves the bytes out. Memory has to outlive the handle, because closing it still writes through
 * the callbacks.
 */
#include "platform/audio/AudioEncoder.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tiles {

// The encoded bytes, written through libsndfile's virtual I/O.
struct AudioEncoder::Memory {
  std::vector<uint8_t> bytes;
  sf_count_t position = 0;
};

namespace {

using Memory = AudioEncoder::Memory;

sf_count_t MemoryLength(void* user) { return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size()); }

// A target before the start becomes 0, and one past the end is kept: the vector grows only when
// something is written there.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? MemoryLength(user) : 0;
  m->position = std::max<sf_count_t>(base + offset, 0);
  return m->position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  // After a seek past the end the difference is negative, so the clamp turns it into a read of 0
  // bytes.
  const sf_count_t n = std::clamp<sf_count_t>(MemoryLength(user) - m->position, 0, count);
  if (n > 0) std::memcpy(out, m->bytes.data() + m->position, static_cast<size_t>(n));
  m->position += n;
  return n;
}

sf_count_t MemoryWrite(const void* in, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto end = static_cast<size_t>(m->position + count);
  // Writing inside the existing bytes overwrites them and only the part past the end grows the
  // vector: with 12 bytes, position 10 and count 4, it is resized to 14.
  if (end > m->bytes.size()) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->position, in, static_cast<size_t>(count));
  m->position += count;
  return count;
}

sf_count_t MemoryTell(void* user) { return static_cast<Memory*>(user)->position; }

SF_VIRTUAL_IO kMemoryIo = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

// The CRC of an Ogg page: polynomial 0x04C11DB7, most significant bit first, from zero.
uint32_t OggCrc(const uint8_t* bytes, size_t count) {
  // Built on the first call and kept, so each byte later costs one lookup instead of eight shifts.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < count; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];
  return crc;
}

// The lowest byte goes first, the order of Ogg's header fields: 0x54494C45 is stored as 45 4C 49
// 54.
void PutLittleEndian(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::unique_ptr<AudioEncoder> AudioEncoder::Open(const Options& options, std::string& error) {
  SF_INFO info{};
  info.samplerate = options.sampleRate;
  info.channels = options.channels;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  if (options.channels < 1 || options.sampleRate < 1 || !sf_format_check(&info)) {
    error = "cannot encode OGG Vorbis at " + std::to_string(options.sampleRate) + " Hz, " +
            std::to_string(options.channels) + " channels";
    return nullptr;
  }
  std::unique_ptr<AudioEncoder> encoder(new AudioEncoder());
  encoder->memory_ = std::make_unique<Memory>();
  SNDFILE* file = sf_open_virtual(&kMemoryIo, SFM_WRITE, &info, encoder->memory_.get());
  if (file == nullptr) {
    // There is no handle to ask after a failed open, so the null argument fetches libsndfile's
    // error for the open itself.
    error = std::string("cannot encode OGG Vorbis: ") + sf_strerror(nullptr);
    return nullptr;
  }
  double quality = std::clamp(options.quality, 0.0, 1.0);
  // The quality has to be set before the first frames are written, as the encoder is configured by
  // then.
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  encoder->file_ = file;
  encoder->channels_ = options.channels;
  return encoder;
}

AudioEncoder::~AudioEncoder() {
  // Runs before the members are destroyed, so memory_ is still there for the last bytes. After
  // Finish file_ is null and nothing is closed twice.
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

bool AudioEncoder::Write(const float* frames, int64_t count, std::string& error) {
  if (file_ == nullptr) {
    error = "the encoder has finished";
    return false;
  }
  // The caller's samples are const, so clipping works on a copy; block_ keeps its capacity from
  // one call to the next.
  block_.assign(frames, frames + count * channels_);
  for (float& s : block_) s = std::clamp(s, -1.0f, 1.0f);
  if (sf_writef_float(static_cast<SNDFILE*>(file_), block_.data(), count) != count) {
    error = std::string("OGG Vorbis encoding failed: ") + sf_strerror(static_cast<SNDFILE*>(file_));
    return false;
  }
  return true;
}

bool AudioEncoder::Finish(std::vector<uint8_t>& bytes, std::string& error) {
  const bool closed = file_ != nullptr && sf_close(static_cast<SNDFILE*>(file_)) == 0;
  // The handle is gone even when closing reports an error, so it is forgotten either way; a later
  // Write or Finish then returns false.
  file_ = nullptr;
  if (!closed || !FixOggSerial(memory_->bytes)) {
    error = "OGG Vorbis encoding failed as the stream closed";
    return false;
  }
  bytes = std::move(memory_->bytes);
  memory_->bytes.clear();
  return true;
}

bool AudioEncoder::FixOggSerial(std::vector<uint8_t>& bytes) {
  constexpr uint32_t kSerial = 0x54494C45;  // "TILE"
  // Walks page by page: a 27-byte header whose last byte counts the segments, one length byte per
  // segment, then the body. Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294
  // bytes.
  for (size_t page = 0; page + 27 <= bytes.size();) {
    uint8_t* at = bytes.data() + page;
    const size_t segments = at[26];
    if (std::memcmp(at, "OggS", 4) != 0 || page + 27 + segments > bytes.size()) return false;
    size_t size = 27 + segments;
    for (size_t k = 0; k < segments; ++k) size += at[27 + k];
    if (page + size > bytes.size()) return false;
    PutLittleEndian(at + 14, kSerial);
    // The checksum covers its own field as zeros, so the field is cleared first, and the serial
    // must already be in place.
    PutLittleEndian(at + 22, 0);
    PutLittleEndian(at + 22, OggCrc(at, size));
    page += size;
  }
  return true;
}

}  // namespace tiles
