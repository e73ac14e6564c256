// AudioAnalyser: what a listener hears in a recording, by aubio: where notes start, the beat and
// its tempo, the pitch heard moment by moment and how loud it is.
//
// Fed mono samples block by block (any block size), so a long recording is analysed in slices.
// The onsets are aubio's detector over a short window (512 samples, stepped every 64 samples:
// 1.45 ms at 44.1 kHz) with its own delay taken back, so a note is placed where a listener hears
// it start. Beats, pitch, loudness and the spectrum in semitone bands are read every 512 samples. All times are seconds from the
// first sample fed. The analyser owns its aubio objects; nothing is shared between analysers.
// Depends on: aubio (only in the .cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tiles {

class AudioAnalyser {
 public:
  static constexpr int kOnsetWindow = 512;
  static constexpr int kOnsetHop = 64;
  static constexpr int kFrameHop = 512;
  static constexpr int kPitchWindow = 2048;
  static constexpr int kBeatWindow = 1024;
  static constexpr int kLowestBand = 36;   // MIDI note of the lowest semitone band (C2)
  static constexpr int kBands = 84;        // up to C9

  struct Frame {
    double time = 0;         // the middle of the frame's 512 samples
    float loudness = -120;   // dB of full scale (RMS of the frame's samples)
    float pitch = 0;         // MIDI note number (fractional), 0 where none is heard
    float confidence = 0;    // 0..1: how clearly the pitch is heard
  };

  struct Beat {
    double time = 0;
    float bpm = 0;           // the tempo the tracker held at that beat
    float confidence = 0;    // 0..1
  };

  // `minOnsetGap`: onsets closer than this (seconds) to the one before are one onset.
  // `onsetThreshold`: how far the detection function must rise over its running median to be an
  // onset (aubio's own default for it is 0.058, which also takes the softest accompaniment).
  // An analyser whose aubio objects cannot be made (a sample rate aubio refuses) is not ready and
  // finds nothing.
  AudioAnalyser(int sampleRate, double minOnsetGap = 0.005, double onsetThreshold = 0.3);
  ~AudioAnalyser();
  AudioAnalyser(const AudioAnalyser&) = delete;
  AudioAnalyser& operator=(const AudioAnalyser&) = delete;

  bool IsReady() const;
  // Analyses `count` further samples.
  void Feed(const float* mono, int64_t count);
  // Feeds the silence that lets the last onsets and frames out, keeping only what lies before the
  // end of what was fed. Call it once, after the last Feed.
  void Finish();

  int sampleRate() const { return sampleRate_; }
  const std::vector<double>& onsets() const { return onsets_; }  // seconds, rising
  const std::vector<Beat>& beats() const { return beats_; }
  const std::vector<Frame>& frames() const { return frames_; }
  // The power (dB of full scale, to 0.5 dB) in the semitone band around MIDI note `midi` in frame
  // `frame` (the frames' spectra over 2048 samples, Hann windowed); -120 outside the bands.
  float Band(size_t frame, int midi) const;

  struct Aubio;  // the aubio objects (opaque)

 private:
  void OnsetHop();
  void FrameHop();
  void Spectrum();

  int sampleRate_ = 0;
  std::unique_ptr<Aubio> aubio_;
  int64_t fed_ = 0;            // samples fed so far
  int onsetFill_ = 0;          // samples in the onset hop being filled
  int frameFill_ = 0;          // samples in the frame being filled
  std::vector<double> onsets_;
  std::vector<Beat> beats_;
  std::vector<Frame> frames_;
  std::vector<uint8_t> bands_;  // kBands a frame: (dB + 120) × 2
  std::vector<int> bandOfBin_;  // the band each FFT bin's power goes to, -1 for none
};

}  // namespace tiles
