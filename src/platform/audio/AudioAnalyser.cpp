/*
 * Cuts a mono stream into two kinds of hop at once, short ones for note onsets and longer frames
 * for beat, pitch, loudness and spectrum, and collects the results in growing lists. Feed copies
 * each sample into both buffers and runs a hop as soon as its buffer is full, so the size of the
 * caller's blocks does not matter. Pitch and spectrum look back over a longer window, so they are
 * written to the frame before the newest. Finish pushes silence through the same path and then
 * trims what lies past the real end.
 */
#include "platform/audio/AudioAnalyser.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace tiles {

// The members start null and the destructor tests each one, so an analyser whose set-up stopped
// early or was partly refused can still be destroyed.
struct AudioAnalyser::Aubio {
  aubio_onset_t* onset = nullptr;
  aubio_tempo_t* tempo = nullptr;
  aubio_pitch_t* pitch = nullptr;
  fvec_t* onsetIn = nullptr;
  fvec_t* frameIn = nullptr;
  // One result slot shared by the onset, beat and pitch calls, so each result must be read before
  // the next call overwrites it.
  fvec_t* out = nullptr;
  aubio_fft_t* fft = nullptr;
  fvec_t* window = nullptr;    // the last kPitchWindow samples
  fvec_t* windowed = nullptr;
  cvec_t* spectrum = nullptr;
  std::vector<float> hann;

  ~Aubio() {
    if (spectrum != nullptr) del_cvec(spectrum);
    if (windowed != nullptr) del_fvec(windowed);
    if (window != nullptr) del_fvec(window);
    if (fft != nullptr) del_aubio_fft(fft);
    if (out != nullptr) del_fvec(out);
    if (frameIn != nullptr) del_fvec(frameIn);
    if (onsetIn != nullptr) del_fvec(onsetIn);
    if (pitch != nullptr) del_aubio_pitch(pitch);
    if (tempo != nullptr) del_aubio_tempo(tempo);
    if (onset != nullptr) del_aubio_onset(onset);
  }
};

AudioAnalyser::AudioAnalyser(int sampleRate, double minOnsetGap, double onsetThreshold) : sampleRate_(sampleRate), aubio_(new Aubio()) {
  if (sampleRate < 1) return;
  const auto rate = static_cast<uint_t>(sampleRate);
  aubio_->onset = new_aubio_onset("default", kOnsetWindow, kOnsetHop, rate);
  aubio_->tempo = new_aubio_tempo("default", kBeatWindow, kFrameHop, rate);
  aubio_->pitch = new_aubio_pitch("yinfast", kPitchWindow, kFrameHop, rate);
  aubio_->onsetIn = new_fvec(kOnsetHop);
  aubio_->frameIn = new_fvec(kFrameHop);
  aubio_->out = new_fvec(1);
  aubio_->fft = new_aubio_fft(kPitchWindow);
  aubio_->window = new_fvec(kPitchWindow);
  aubio_->windowed = new_fvec(kPitchWindow);
  aubio_->spectrum = new_cvec(kPitchWindow);
  for (int i = 0; i < kPitchWindow; ++i) aubio_->hann.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / kPitchWindow)));
  // Maps each FFT bin to its nearest semitone: at 44100 Hz bin 20 is 430.7 Hz, which rounds to
  // note 69 and so band 33. Bin 0 has no logarithm and gets -1.
  for (int bin = 0; bin <= kPitchWindow / 2; ++bin) {
    const double hz = static_cast<double>(bin) * sampleRate / kPitchWindow;
    const int band = hz > 0 ? static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440))) - kLowestBand : -1;
    bandOfBin_.push_back(band >= 0 && band < kBands ? band : -1);
  }
  if (aubio_->onset != nullptr) {
    aubio_onset_set_minioi_ms(aubio_->onset, static_cast<smpl_t>(minOnsetGap * 1000));
    aubio_onset_set_threshold(aubio_->onset, static_cast<smpl_t>(onsetThreshold));
  }
  if (aubio_->pitch != nullptr) aubio_pitch_set_unit(aubio_->pitch, "midi");
}

// Defaulted here because the unique_ptr needs the full Aubio type to delete it.
AudioAnalyser::~AudioAnalyser() = default;

bool AudioAnalyser::IsReady() const {
  return aubio_->onset != nullptr && aubio_->tempo != nullptr && aubio_->pitch != nullptr &&
         aubio_->onsetIn != nullptr && aubio_->frameIn != nullptr && aubio_->out != nullptr &&
         aubio_->fft != nullptr && aubio_->window != nullptr && aubio_->windowed != nullptr && aubio_->spectrum != nullptr;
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
  // fed_ already counts the whole frame, so half a frame is taken off: the first frame's middle is
  // sample 256.
  frame.time = (static_cast<double>(fed_) - kFrameHop / 2.0) / sampleRate_;
  // The floor of 1e-12 keeps digital silence at -120 dB instead of minus infinity.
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
    heard.confidence = std::clamp(aubio_pitch_get_confidence(aubio_->pitch), 0.0f, 1.0f);
    heard.pitch = aubio_->out->data[0] > 0 ? aubio_->out->data[0] : 0;
  }
  Spectrum();
}

// The semitone bands of the last kPitchWindow samples, kept for the frame at their middle.
void AudioAnalyser::Spectrum() {
  float* window = aubio_->window->data;
  std::copy(window + kFrameHop, window + kPitchWindow, window);
  std::copy(aubio_->frameIn->data, aubio_->frameIn->data + kFrameHop, window + kPitchWindow - kFrameHop);
  for (int i = 0; i < kPitchWindow; ++i) aubio_->windowed->data[i] = window[i] * aubio_->hann[i];
  aubio_fft_do(aubio_->fft, aubio_->windowed, aubio_->spectrum);
  double power[kBands] = {};
  for (size_t bin = 0; bin < bandOfBin_.size(); ++bin) {
    // Under a Hann window a full-scale sine centred on a bin peaks at a quarter of the window
    // length, so this division brings it to 1, which is 0 dB.
    const double norm = aubio_->spectrum->norm[bin] / (kPitchWindow / 4.0);
    if (bandOfBin_[bin] >= 0) power[bandOfBin_[bin]] += norm * norm;
  }
  // The newest frame gets zeros, which Band reads as -120, until the next hop fills them in.
  bands_.resize(frames_.size() * kBands, 0);
  if (frames_.size() < 2) return;
  uint8_t* into = bands_.data() + (frames_.size() - 2) * kBands;
  for (int b = 0; b < kBands; ++b) {
    const double db = 10 * std::log10(std::max(power[b], 1e-12));
    // Half-decibel steps in a byte: -30 dB is stored as 180, and Band turns it back with 180 / 2 -
    // 120. Levels above 7.5 dB are held at 255.
    into[b] = static_cast<uint8_t>(std::clamp((db + 120) * 2, 0.0, 255.0));
  }
}

float AudioAnalyser::Band(size_t frame, int midi) const {
  const int band = midi - kLowestBand;
  if (band < 0 || band >= kBands || (frame + 1) * kBands > bands_.size()) return -120;
  return bands_[frame * kBands + static_cast<size_t>(band)] / 2.0f - 120;
}

void AudioAnalyser::Finish() {
  if (!IsReady()) return;
  // Taken before the silence is fed, since Feed moves fed_ on.
  const double end = static_cast<double>(fed_) / sampleRate_;
  const std::vector<float> silence(kPitchWindow + kBeatWindow, 0.0f);
  Feed(silence.data(), static_cast<int64_t>(silence.size()));
  while (!onsets_.empty() && onsets_.back() >= end) onsets_.pop_back();
  while (!beats_.empty() && beats_.back().time >= end) beats_.pop_back();
  while (!frames_.empty() && frames_.back().time >= end) frames_.pop_back();
  // Dropped frames take their bands with them, keeping kBands entries a frame as Band's indexing
  // expects.
  bands_.resize(frames_.size() * kBands);
}

}  // namespace tiles
