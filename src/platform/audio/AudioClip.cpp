/*
 * Loads a sound in one of two forms and refuses it when its source fails the checks. LoadFile and
 * LoadMemory only record the source; both hand over to Load, which opens a decoder, checks the
 * shape and then either fills samples_ or leaves a stream that OpenDecoder opens afresh for each
 * caller. Whether bytes_ is set decides between reading from memory and reading from the file.
 */
#include "platform/audio/AudioClip.h"

#include <utility>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/EncodedBytes.h"
#include "platform/core/Log.h"

namespace tiles {

std::unique_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string name, std::string& error) {
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->path_ = path;
  return Load(std::move(clip), error);
}

std::unique_ptr<AudioClip> AudioClip::LoadMemory(std::string name, std::vector<uint8_t> bytes, std::string& error) {
  std::unique_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->bytes_ = std::make_shared<EncodedBytes>(std::move(bytes));
  return Load(std::move(clip), error);
}

// Runs while the samples and bytes still exist, so the device can have its sources let go of the
// clip first.
AudioClip::~AudioClip() { AudioDevice::ReleaseClip(this); }

bool AudioClip::IsSpilled() const { return bytes_ && bytes_->IsSpilled(); }

double AudioClip::length() const { return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0.0; }

// A memory clip shares its bytes with the new decoder. This serves streamed ones only, as a memory
// clip decoded whole has released its bytes in Load.
std::unique_ptr<AudioDecoder> AudioClip::OpenDecoder() const {
  std::string error;
  auto decoder = bytes_ ? AudioDecoder::OpenMemory(bytes_, error) : AudioDecoder::OpenFile(path_, error);
  if (!decoder) Log::Line("audio clip %s can no longer be read: %s", name_.c_str(), error.c_str());
  return decoder;
}

// Opens the source, checks its shape, and decodes it whole when it is short. A clip whose
// data ends before its header says is refused: it is broken, not short.
std::unique_ptr<AudioClip> AudioClip::Load(std::unique_ptr<AudioClip> clip, std::string& error) {
  const std::string what = "audio clip " + clip->name_ + (clip->path_.empty() ? "" : " (" + clip->path_ + ")");
  std::string reason;
  auto decoder = clip->bytes_ ? AudioDecoder::OpenMemory(clip->bytes_, reason) : AudioDecoder::OpenFile(clip->path_, reason);
  if (!decoder) {
    error = what + " cannot be decoded: " + reason;
    return nullptr;
  }
  // Checked before anything is timed or sized: the length divides by the rate, and the two-sample
  // probe further down has room for one frame of at most two channels.
  if (decoder->channels() < 1 || decoder->channels() > 2 || decoder->sampleRate() <= 0) {
    error = what + " has " + std::to_string(decoder->channels()) + " channels at " +
            std::to_string(decoder->sampleRate()) + " Hz; only mono and stereo clips play";
    return nullptr;
  }
  if (decoder->IsDataCutShort()) {
    error = what + " is truncated: its sound data ends before its header says";
    return nullptr;
  }
  if (decoder->frames() <= 0) {
    error = what + " holds no sound";
    return nullptr;
  }
  clip->frames_ = decoder->frames();
  clip->channels_ = decoder->channels();
  clip->sampleRate_ = decoder->sampleRate();
  // Exactly 8 seconds is still decoded whole; in stereo at 44100 Hz that is 705600 samples.
  clip->streamed_ = clip->length() > kStreamAboveSeconds;

  if (!clip->streamed_) {
    clip->samples_.resize(static_cast<size_t>(clip->frames_ * clip->channels_));
    const int64_t read = decoder->Read(clip->samples_.data(), clip->frames_);
    if (read < clip->frames_) {
      error = what + " is truncated: " + std::to_string(read) + " of " + std::to_string(clip->frames_) +
              " frames decode";
      return nullptr;
    }
    clip->bytes_.reset();  // decoded whole: the encoded bytes are no longer needed
    return clip;
  }
  // A stream must decode at its start and at its last frame.
  int16_t probe[2];
  if (decoder->Read(probe, 1) != 1 || !decoder->Seek(clip->frames_ - 1) || decoder->Read(probe, 1) != 1) {
    error = what + " is truncated or damaged: its frames do not decode to the end";
    return nullptr;
  }
  decoder.reset();
  // A failed spill is not a failed load: it is logged and the clip is still returned.
  if (clip->bytes_ && !clip->bytes_->SpillToDisk()) {
    Log::Line("%s stays in memory: no temporary file could be written", what.c_str());
  }
  return clip;
}

}  // namespace tiles
