/*
 * Turns a file or shared encoded bytes into interleaved 16-bit frames through libsndfile. The two
 * factories set either path_ or memory_, and Open picks the matching libsndfile call and fills in
 * the shape. For memory, libsndfile calls back into the small functions below, which keep their
 * place in a Memory owned by the decoder. Read and Seek then move position_ along with the handle.
 */
#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/EncodedBytes.h"

namespace tiles {

// Encoded bytes read through libsndfile's virtual I/O.
struct AudioDecoder::Memory {
  std::shared_ptr<const EncodedBytes> bytes;
  // Kept per decoder, so several can read the same bytes at different places.
  sf_count_t position = 0;
};

namespace {

using Memory = AudioDecoder::Memory;

sf_count_t MemoryLength(void* user) { return static_cast<Memory*>(user)->bytes->size(); }

// The result is held within the bytes: with 1000 of them, SEEK_END and -44 gives 956, while
// SEEK_END and +10 gives 1000.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t size = MemoryLength(user);
  sf_count_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? size : 0;
  m->position = std::clamp<sf_count_t>(base + offset, 0, size);
  return m->position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t n = m->bytes->Read(m->position, out, count);
  m->position += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }  // read-only

sf_count_t MemoryTell(void* user) { return static_cast<Memory*>(user)->position; }

SF_VIRTUAL_IO kMemoryIo = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::OpenFile(const std::string& path, std::string& error) {
  std::unique_ptr<AudioDecoder> d(new AudioDecoder());
  d->path_ = path;
  if (!d->Open(error)) return nullptr;
  return d;
}

std::unique_ptr<AudioDecoder> AudioDecoder::OpenMemory(std::shared_ptr<const EncodedBytes> bytes, std::string& error) {
  if (!bytes || bytes->size() == 0) {
    error = "no bytes to decode";
    return nullptr;
  }
  std::unique_ptr<AudioDecoder> d(new AudioDecoder());
  d->memory_ = std::make_unique<Memory>();
  d->memory_->bytes = std::move(bytes);
  if (!d->Open(error)) return nullptr;
  return d;
}

bool AudioDecoder::Open(std::string& error) {
  SF_INFO info{};
  SNDFILE* file = memory_ ? sf_open_virtual(&kMemoryIo, SFM_READ, &info, memory_.get())
                          : sf_open(path_.c_str(), SFM_READ, &info);
  if (!file) {
    // A failed open leaves no handle to ask, so null fetches the error of the last open.
    error = sf_strerror(nullptr);
    return false;
  }
  file_ = file;
  frames_ = info.frames;
  channels_ = info.channels;
  sampleRate_ = info.samplerate;
  return true;
}

// The handle is closed in the body, before memory_ is destroyed, because libsndfile holds a
// pointer to it.
AudioDecoder::~AudioDecoder() {
  if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

// Decodes as floats and clips into 16 bits: a lossy decoder may overshoot 1.0 a little,
// which a plain conversion would wrap into a loud click.
int64_t AudioDecoder::Read(int16_t* out, int64_t count) {
  if (!file_ || count <= 0) return 0;
  constexpr int64_t kBlock = 2048;
  floats_.resize(static_cast<size_t>(kBlock * channels_));
  int64_t done = 0;
  while (done < count) {
    const sf_count_t want = std::min(kBlock, count - done);
    const sf_count_t n = sf_readf_float(static_cast<SNDFILE*>(file_), floats_.data(), want);
    if (n <= 0) break;
    int16_t* to = out + done * channels_;
    for (int64_t i = 0; i < n * channels_; ++i) {
      // Full scale is 32768, so 0.5 becomes 16384, while 1.0 would be one too many and is held at
      // 32767.
      to[i] = static_cast<int16_t>(std::lrint(std::clamp(floats_[static_cast<size_t>(i)] * 32768.0f, -32768.0f, 32767.0f)));
    }
    done += n;
    // A short block means the end or a fault, so no further block is asked for.
    if (n < want) break;
  }
  position_ += done;
  return done;
}

bool AudioDecoder::IsDataCutShort() const {
  if (!file_) return false;
  char log[4096] = {};
  sf_command(static_cast<SNDFILE*>(file_), SFC_GET_LOG_INFO, log, sizeof(log));
  // A line such as "data : 114660 (should be 57308)".
  for (const char* line = std::strstr(log, "data :"); line; line = std::strstr(line + 1, "data :")) {
    const char* end = std::strchr(line, '\n');
    const char* should = std::strstr(line, "should be");
    // The note must stand on the same line, or one about a later chunk would be taken for this
    // one's.
    if (should && (!end || should < end)) return true;
  }
  return false;
}

bool AudioDecoder::Seek(int64_t frame) {
  if (!file_) return false;
  // frames_ itself is allowed: it is the place just after the last frame.
  frame = std::clamp<int64_t>(frame, 0, frames_);
  if (sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) < 0) return false;
  position_ = frame;
  return true;
}

}  // namespace tiles
