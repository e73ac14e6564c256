/*
 * Turns instrument and kit names into bank and program numbers and back, by searching two constant
 * tables. An instrument's program is its position in the first table, so the order of the strings
 * is data: inserting or moving one renumbers those after it. Kits store their number beside the
 * name because their programs have gaps, as in 0, 8, 16. Both directions read the same tables, so
 * a new kit needs only its table entry.
 */
#include "GeneralMidi.h"

#include <array>
#include <utility>

namespace tiles {

namespace {

// In program order, 0 to 127.
constexpr std::array<const char*, 128> kInstruments = {
    "acoustic-grand-piano", "bright-acoustic-piano", "electric-grand-piano", "honky-tonk-piano",
    "electric-piano-1", "electric-piano-2", "harpsichord", "clavinet",
    "celesta", "glockenspiel", "music-box", "vibraphone",
    "marimba", "xylophone", "tubular-bells", "dulcimer",
    "drawbar-organ", "percussive-organ", "rock-organ", "church-organ",
    "reed-organ", "accordion", "harmonica", "tango-accordion",
    "acoustic-guitar-nylon", "acoustic-guitar-steel", "electric-guitar-jazz", "electric-guitar-clean",
    "electric-guitar-muted", "overdriven-guitar", "distortion-guitar", "guitar-harmonics",
    "acoustic-bass", "electric-bass-finger", "electric-bass-pick", "fretless-bass",
    "slap-bass-1", "slap-bass-2", "synth-bass-1", "synth-bass-2",
    "violin", "viola", "cello", "contrabass",
    "tremolo-strings", "pizzicato-strings", "orchestral-harp", "timpani",
    "string-ensemble-1", "string-ensemble-2", "synth-strings-1", "synth-strings-2",
    "choir-aahs", "voice-oohs", "synth-voice", "orchestra-hit",
    "trumpet", "trombone", "tuba", "muted-trumpet",
    "french-horn", "brass-section", "synth-brass-1", "synth-brass-2",
    "soprano-sax", "alto-sax", "tenor-sax", "baritone-sax",
    "oboe", "english-horn", "bassoon", "clarinet",
    "piccolo", "flute", "recorder", "pan-flute",
    "blown-bottle", "shakuhachi", "whistle", "ocarina",
    "lead-1-square", "lead-2-sawtooth", "lead-3-calliope", "lead-4-chiff",
    "lead-5-charang", "lead-6-voice", "lead-7-fifths", "lead-8-bass-and-lead",
    "pad-1-new-age", "pad-2-warm", "pad-3-polysynth", "pad-4-choir",
    "pad-5-bowed", "pad-6-metallic", "pad-7-halo", "pad-8-sweep",
    "fx-1-rain", "fx-2-soundtrack", "fx-3-crystal", "fx-4-atmosphere",
    "fx-5-brightness", "fx-6-goblins", "fx-7-echoes", "fx-8-sci-fi",
    "sitar", "banjo", "shamisen", "koto",
    "kalimba", "bagpipe", "fiddle", "shanai",
    "tinkle-bell", "agogo", "steel-drums", "woodblock",
    "taiko-drum", "melodic-tom", "synth-drum", "reverse-cymbal",
    "guitar-fret-noise", "breath-noise", "seashore", "bird-tweet",
    "telephone-ring", "helicopter", "applause", "gunshot",
};

// The kits of the General MIDI 2 drum bank, by program.
constexpr std::array<std::pair<const char*, int>, 8> kKits = {{
    {"standard-kit", 0}, {"room-kit", 8}, {"power-kit", 16}, {"electronic-kit", 24},
    {"tr-808-kit", 25}, {"jazz-kit", 32}, {"brush-kit", 40}, {"orchestra-kit", 48},
}};

}  // namespace

// Matches the whole name, case included, so "Acoustic Grand Piano" finds nothing.
// "orchestral-harp" sits at index 46 and gives bank 0, program 46; "electronic-kit" misses the
// first table and gives the drum bank, program 24.
std::optional<GeneralMidi::Program> GeneralMidi::Find(const std::string& name) {
  for (size_t i = 0; i < kInstruments.size(); ++i) {
    if (name == kInstruments[i]) return Program{0, static_cast<int>(i)};
  }
  for (const auto& [kit, number] : kKits) {
    if (name == kit) return Program{kDrumBank, number};
  }
  return std::nullopt;
}

std::string GeneralMidi::Name(const Program& program) {
  // The remainder keeps the index inside the table: 128 reads as program 0. Any bank other than
  // the drum bank is named as an instrument.
  if (!program.drums()) return kInstruments[static_cast<size_t>(program.number) % kInstruments.size()];
  for (const auto& [kit, number] : kKits) {
    if (number == program.number) return kit;
  }
  // Reached when no kit has exactly this number; 26 does not fall back to the nearby 25. The
  // standard kit must stay first in the table for this to hold.
  return kKits.front().first;
}

}  // namespace tiles
