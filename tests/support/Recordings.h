// Recordings: small sound files a player might import, synthesised in the test: plucked notes
// on a beat walking up and down a scale (a tune a listener can find the rhythm of), silence,
// and files that only look like sound.
#pragma once

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioWriter.h"

namespace tiles::testing {

// `seconds` of plucked notes, one every `beat` seconds, as a WAV file at `path`; a `volume`
// of 0 writes silence of that length.
inline bool WriteRecording(const std::string& path, double seconds, double beat = 0.5, float volume = 0.5f) {
  constexpr int kRate = 22050;
  const double kScale[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
  std::vector<float> samples(static_cast<size_t>(seconds * kRate), 0.0f);
  for (int note = 0; note * beat < seconds; ++note) {
    const double hz = 261.63 * std::pow(2.0, kScale[note % 14] / 12.0);
    const size_t start = static_cast<size_t>(note * beat * kRate);
    for (size_t i = 0; i < static_cast<size_t>(beat * kRate) && start + i < samples.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double pluck = std::sin(2 * M_PI * hz * t) + 0.4 * std::sin(4 * M_PI * hz * t);
      samples[start + i] += static_cast<float>(volume * std::exp(-6.0 * t) * pluck / 1.4);
    }
  }
  AudioWriter::Options options;
  options.sampleRate = kRate;
  options.format = AudioWriter::Format::Wav;
  std::string error;
  return AudioWriter::WriteFile(path, samples, options, error);
}

// A file named like a recording that holds text.
inline bool WriteNotAudio(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "these are the words of a song, not its sound\n";
  return static_cast<bool>(out);
}

}  // namespace tiles::testing
