#include "platform/audio/AudioAnalyser.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace tiles {

struct AudioAnalyser::Aubio {
  aubio_onset_t* onset = nullptr;
  aubio_tempo_t* tempo = nullptr;
  aubio_pitch_t* pitch = nullptr;
  fvec_t* onsetIn = nullptr;
  fvec_t* frameIn = nullptr;
  fvec_t* out = nullptr;

  ~Aubio() {
    if (out != nullptr) del_fvec(out);
    if (frameIn != nullptr) del_fvec(frameIn);
    if (onsetIn != nullptr) del_fvec(onsetIn);
    if (pitch != nullptr) del_aubio_pitch(pitch);
    if (tempo != nullptr) del_aubio_tempo(tempo);
    if (onset != nullptr) del_aubio_onset(onset);
  }
};

AudioAnalyser::AudioAnalyser(int sampleRate, double minOnsetGap) : sampleRate_(sampleRate), aubio_(new Aubio()) {
  if (sampleRate < 1) return;
  const auto rate = static_cast<uint_t>(sampleRate);
  aubio_->onset = new_aubio_onset("default", kOnsetWindow, kOnsetHop, rate);
  aubio_->tempo = new_aubio_tempo("default", kBeatWindow, kFrameHop, rate);
  aubio_->pitch = new_aubio_pitch("yinfft", kPitchWindow, kFrameHop, rate);
  aubio_->onsetIn = new_fvec(kOnsetHop);
  aubio_->frameIn = new_fvec(kFrameHop);
  aubio_->out = new_fvec(1);
  if (aubio_->onset != nullptr) aubio_onset_set_minioi_ms(aubio_->onset, static_cast<smpl_t>(minOnsetGap * 1000));
  if (aubio_->pitch != nullptr) aubio_pitch_set_unit(aubio_->pitch, "midi");
}

AudioAnalyser::~AudioAnalyser() = default;

bool AudioAnalyser::IsReady() const {
  return aubio_->onset != nullptr && aubio_->tempo != nullptr && aubio_->pitch != nullptr &&
         aubio_->onsetIn != nullptr && aubio_->frameIn != nullptr && aubio_->out != nullptr;
}

void AudioAnalyser::Feed(const float* mono, int64_t count) {
  if (!IsReady()) return;
  for (int64_t i = 0; i < count; ++i) {
    aubio_->onsetIn->data[onsetFill_++] = mono[i];
    aubio_->frameIn->data[frameFill_++] = mono[i];
    ++fed_;
    if (onsetFill_ == kOnsetHop) OnsetHop();
    if (frameFill_ == kFrameHop) FrameHop();
  }
}

void AudioAnalyser::OnsetHop() {
  onsetFill_ = 0;
  aubio_onset_do(aubio_->onset, aubio_->onsetIn, aubio_->out);
  if (aubio_->out->data[0] != 0) onsets_.push_back(static_cast<double>(aubio_onset_get_last(aubio_->onset)) / sampleRate_);
}

void AudioAnalyser::FrameHop() {
  frameFill_ = 0;
  double energy = 0;
  for (int i = 0; i < kFrameHop; ++i) energy += static_cast<double>(aubio_->frameIn->data[i]) * aubio_->frameIn->data[i];
  Frame frame;
  frame.time = (static_cast<double>(fed_) - kFrameHop / 2.0) / sampleRate_;
  frame.loudness = static_cast<float>(10 * std::log10(std::max(energy / kFrameHop, 1e-12)));
  frames_.push_back(frame);

  aubio_tempo_do(aubio_->tempo, aubio_->frameIn, aubio_->out);
  if (aubio_->out->data[0] != 0) {
    beats_.push_back({aubio_tempo_get_last_s(aubio_->tempo), aubio_tempo_get_bpm(aubio_->tempo),
                      aubio_tempo_get_confidence(aubio_->tempo)});
  }
  // The pitch window ends with this frame, so its middle is about the frame before.
  aubio_pitch_do(aubio_->pitch, aubio_->frameIn, aubio_->out);
  if (frames_.size() >= 2) {
    Frame& heard = frames_[frames_.size() - 2];
    heard.confidence = aubio_pitch_get_confidence(aubio_->pitch);
    heard.pitch = aubio_->out->data[0] > 0 ? aubio_->out->data[0] : 0;
  }
}

void AudioAnalyser::Finish() {
  if (!IsReady()) return;
  const double end = static_cast<double>(fed_) / sampleRate_;
  const std::vector<float> silence(kPitchWindow + kBeatWindow, 0.0f);
  Feed(silence.data(), static_cast<int64_t>(silence.size()));
  while (!onsets_.empty() && onsets_.back() >= end) onsets_.pop_back();
  while (!beats_.empty() && beats_.back().time >= end) beats_.pop_back();
  while (!frames_.empty() && frames_.back().time >= end) frames_.pop_back();
}

}  // namespace tiles
