/*
 * Encodes a part of a sound file in memory as stereo at the file's own rate, with silence where
 * the part reaches outside the file. Open has to succeed first: it sets up the reader, the frame
 * range, the gain and the encoder that the later steps share. Each Step then reads, fades and
 * encodes one slice, and the last one finishes the encoder into the bytes. Step returns false on
 * success and on failure alike, so error() tells them apart, as Make does after running the whole
 * sequence.
 */
#include "content/RecordingSong.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioEncoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/Loudness.h"

namespace tiles {

namespace {

constexpr int64_t kSliceFrames = 32768;
constexpr double kQuality = 0.3;  // as the shipped songs: small bundles, clean enough for songs

}  // namespace

RecordingSong::RecordingSong() = default;
RecordingSong::~RecordingSong() = default;

// Decibels to a hundredth: a gain of 2 gives 602.06, rounded to 602, so 6.02. The gain must be
// above 0.
double RecordingSong::GainDb(double gain) { return std::round(2000 * std::log10(gain)) / 100; }

bool RecordingSong::Open(const std::string& path, const Part& part, std::string& error) {
  reader_ = AudioFileReader::Open(path, error);
  if (!reader_) {
    error = path + ": not a sound file this game can read (" + error + ")";
    return false;
  }
  const int rate = reader_->sampleRate();
  // Negative when the part starts before the file: -0.5 s at 44100 Hz gives -22050. The seek below
  // then goes to frame 0 and Step supplies the silence.
  first_ = static_cast<int64_t>(std::llround(part.from * rate));
  frames_ = static_cast<int64_t>(std::llround(part.to * rate)) - first_;
  gain_ = static_cast<float>(std::pow(10.0, part.gainDb / 20));
  if (frames_ <= 0 || !reader_->Seek(std::max<int64_t>(first_, 0))) {
    error = path + ": the song's part (" + std::to_string(part.from) + " to " + std::to_string(part.to) +
            " s) cannot be read";
    return false;
  }
  AudioEncoder::Options options;
  options.sampleRate = rate;
  options.channels = 2;
  options.quality = kQuality;
  encoder_ = AudioEncoder::Open(options, error);
  return encoder_ != nullptr;
}

bool RecordingSong::Fail(const std::string& why) {
  error_ = why;
  finished_ = true;
  return false;
}

// A slice: silence where the part lies outside the file, the file's sound else, faded where the
// part cuts into it.
bool RecordingSong::Step() {
  if (finished_ || !encoder_) return false;
  const int channels = reader_->channels();
  const int64_t count = std::min(kSliceFrames, frames_ - done_);
  const int64_t at = first_ + done_;  // the file's frame of the slice's first frame
  // With `at` -22050 and a full slice of 32768, 22050 frames are silence and up to 10718 are read;
  // the next slice starts at frame 10718 and has none.
  const int64_t silence = std::clamp<int64_t>(-at, 0, count);
  const int64_t wanted = std::clamp<int64_t>(reader_->frames() - (at + silence), 0, count - silence);
  read_.resize(static_cast<size_t>(wanted * channels));
  const int64_t got = wanted > 0 ? reader_->Read(read_.data(), wanted) : 0;
  // Zeroed for each slice, so frames outside the file or missing from a short read stay silent.
  stereo_.assign(static_cast<size_t>(count) * 2, 0.0f);
  const auto fade = static_cast<int64_t>(kFadeSeconds * reader_->sampleRate());
  const int64_t soundFrom = std::max<int64_t>(first_, 0), soundTo = std::min(first_ + frames_, reader_->frames());
  for (int64_t i = 0; i < got; ++i) {
    const int64_t frame = at + silence + i;
    // A cut into the sound fades; the file's own start and end are as the file has them.
    const int64_t in = first_ > 0 ? frame - soundFrom : fade, out = first_ + frames_ < reader_->frames() ? soundTo - frame : fade;
    const float edge = static_cast<float>(std::clamp<int64_t>(std::min(in, out), 0, fade)) / static_cast<float>(fade);
    for (int c = 0; c < 2; ++c) {
      // Mono goes to both sides; channels past the second are dropped.
      const float s = read_[static_cast<size_t>(i * channels + std::min(c, channels - 1))];
      stereo_[static_cast<size_t>((silence + i) * 2 + c)] = Loudness::Shape(s * edge, gain_);
    }
  }
  std::string error;
  if (!encoder_->Write(stereo_.data(), count, error)) return Fail(error);
  done_ += count;
  if (done_ < frames_) return true;
  finished_ = true;
  if (!encoder_->Finish(bytes_, error)) return Fail(error);
  return false;
}

double RecordingSong::progress() const {
  return frames_ > 0 ? static_cast<double>(done_) / static_cast<double>(frames_) : 0;
}

bool RecordingSong::Make(const std::string& path, const Part& part, std::vector<uint8_t>& bytes, std::string& error) {
  RecordingSong song;
  if (!song.Open(path, part, error)) return false;
  while (song.Step()) {
  }
  if (!song.error().empty()) {
    error = path + ": " + song.error();
    return false;
  }
  bytes = std::move(song.bytes());
  return true;
}

}  // namespace tiles
