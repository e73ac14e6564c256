/*
 * Turns the bytes of a MIDI file into notes, a tempo map and time signatures, and then converts
 * ticks to seconds or to bar lines. A Reader drives a Bytes cursor through the header and then
 * each track chunk in file order, appending what it finds to the output. Once the tracks are read,
 * the tempo and meter lists are sorted, cut to one entry a tick and given an entry at tick 0, the
 * shape that Seconds and BarAtOrBefore search. Any fault stops the run: Bytes keeps its message,
 * and false travels back up to Parse, which hands over a result only when the whole file was read.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "TextEncoding.h"
#include "ToolFiles.h"

namespace tiles {

namespace {

std::string Hex(int byte) {
  char text[8];
  std::snprintf(text, sizeof(text), "0x%02X", byte & 0xFF);
  return text;
}

// Reads the bytes in order, remembering the first fault and where it was.
class Bytes {
 public:
  Bytes(const std::string& bytes, const std::string& path) : bytes_(bytes), path_(path) {}

  // Returns false in every case, so a caller can report and leave in one statement. Only the first
  // message is kept; a later call does not overwrite it.
  bool Fail(size_t at, const std::string& message) {
    if (error_.empty()) error_ = path_ + ": byte " + std::to_string(at) + ": " + message;
    return false;
  }
  const std::string& error() const { return error_; }
  size_t at() const { return at_; }
  size_t size() const { return bytes_.size(); }
  void Seek(size_t at) { at_ = at; }

  // `end` must not lie past the end of the bytes, since the cursor is checked against `end` alone.
  // The callers see to this by checking each chunk's length before reading inside it.
  bool Byte(size_t end, int& value, const char* what) {
    if (at_ >= end) {
      return Fail(at_, std::string(end < bytes_.size() ? "its chunk" : "the file") + " ends inside " + what);
    }
    // The cast matters where char is signed: without it 0xFF would come out as -1 and match none
    // of the status tests.
    value = static_cast<unsigned char>(bytes_[at_++]);
    return true;
  }
  // The most significant byte comes first: 01 E0 gives 1 << 8 | 0xE0 = 480. A count above four
  // would push the first bytes out of the 32 bits.
  bool Number(size_t end, int count, uint32_t& value, const char* what) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      int byte = 0;
      if (!Byte(end, byte, what)) return false;
      value = value << 8 | static_cast<uint32_t>(byte);
    }
    return true;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  bool Variable(size_t end, uint32_t& value, const char* what) {
    // Kept so that an overlong quantity is reported where it begins. Each byte adds seven bits,
    // and a clear top bit marks the last: 81 48 gives 1 << 7 | 0x48 = 200.
    const size_t start = at_;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      int byte = 0;
      if (!Byte(end, byte, what)) return false;
      value = value << 7 | static_cast<uint32_t>(byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return Fail(start, std::string(what) + " is longer than four bytes");
  }
  // Looks ahead without moving the cursor, so callers seek past the text themselves. Near the end
  // of the bytes it returns fewer than `count` characters.
  std::string Text(size_t count) const { return bytes_.substr(at_, count); }

 private:
  // Both strings stay the caller's and must outlive the cursor.
  const std::string& bytes_;
  const std::string& path_;
  size_t at_ = 0;
  std::string error_;
};

class Reader {
 public:
  Reader(const std::string& path, const std::string& bytes, MidiFile& out) : in_(bytes, path), out_(out) {}

  bool Run() {
    if (!Header()) return false;
    for (int track = 0; track < tracks_; ++track) {
      if (!Track(track)) return false;
    }
    // The sort has to be stable: changes at one tick stay in the order they were read, track by
    // track, and the next step relies on that to pick the last.
    std::stable_sort(out_.tempos.begin(), out_.tempos.end(),
                     [](const MidiFile::Tempo& a, const MidiFile::Tempo& b) { return a.tick < b.tick; });
    KeepTheLastOfEachTick(out_.tempos);
    // After this the map is never empty and starts at tick 0. If the first tempo comes at tick
    // 960, the default of 120 bpm holds until there.
    if (out_.tempos.empty() || out_.tempos.front().tick > 0) out_.tempos.insert(out_.tempos.begin(), MidiFile::Tempo{});
    std::stable_sort(out_.meters.begin(), out_.meters.end(),
                     [](const MidiFile::Meter& a, const MidiFile::Meter& b) { return a.tick < b.tick; });
    KeepTheLastOfEachTick(out_.meters);
    if (out_.meters.empty() || out_.meters.front().tick > 0) out_.meters.insert(out_.meters.begin(), MidiFile::Meter{});
    return true;
  }
  const std::string& error() const { return in_.error(); }

 private:
  // At one tick the last tempo (or time signature) holds: a file that sets 120 and then 80 bpm
  // at its start plays at 80 (in track order, as a sequencer meets them).
  template <class Change>
  static void KeepTheLastOfEachTick(std::vector<Change>& changes) {
    // Compares neighbours only, so the list must already be sorted by tick.
    std::vector<Change> kept;
    for (const Change& change : changes) {
      if (!kept.empty() && kept.back().tick == change.tick) kept.back() = change;
      else kept.push_back(change);
    }
    changes = std::move(kept);
  }

  bool Header() {
    uint32_t length = 0, format = 0, tracks = 0, division = 0;
    if (in_.Text(4) != "MThd") return in_.Fail(0, "not a MIDI file (it does not start with MThd)");
    in_.Seek(4);
    if (!in_.Number(in_.size(), 4, length, "the header's length")) return false;
    if (length < 6) return in_.Fail(4, "header chunk of " + std::to_string(length) + " bytes (a header has 6)");
    // The subtraction cannot wrap: reading the length just succeeded, so the file has at least 8
    // bytes.
    if (length > in_.size() - 8) return in_.Fail(4, "header chunk of " + std::to_string(length) + " bytes runs past the end of the file");
    const size_t end = 8 + length;
    if (!in_.Number(end, 2, format, "the header") || !in_.Number(end, 2, tracks, "the header") ||
        !in_.Number(end, 2, division, "the header")) {
      return false;
    }
    if (format > 1) return in_.Fail(8, "MIDI format " + std::to_string(format) + " (only formats 0 and 1 are read)");
    if (tracks == 0 || (format == 0 && tracks != 1)) {
      return in_.Fail(10, std::to_string(tracks) + " tracks in a format " + std::to_string(format) + " file");
    }
    if (division & 0x8000) return in_.Fail(12, "time in SMPTE frames (only ticks per quarter note are read)");
    if (division == 0) return in_.Fail(12, "zero ticks per quarter note");
    out_.format = static_cast<int>(format);
    out_.ticksPerQuarter = static_cast<int>(division);
    tracks_ = static_cast<int>(tracks);
    in_.Seek(end);  // a longer header's extra bytes are for later versions of the format
    return true;
  }

  // Finds the next MTrk chunk, passing over chunks of other kinds.
  bool Track(int track) {
    for (;;) {
      const size_t start = in_.at();
      // A chunk needs eight bytes for its type and length. With those assured, the length read
      // below cannot fail and the subtraction after it cannot wrap.
      if (start + 8 > in_.size()) {
        return in_.Fail(start, "the file ends before track " + std::to_string(track + 1) + " of " +
                                   std::to_string(tracks_));
      }
      const std::string type = in_.Text(4);
      in_.Seek(start + 4);
      uint32_t length = 0;
      in_.Number(in_.size(), 4, length, "a chunk length");
      if (length > in_.size() - start - 8) {
        return in_.Fail(start + 4, "chunk length " + std::to_string(length) + " runs past the end of the file (" +
                                       std::to_string(in_.size() - start - 8) + " bytes left)");
      }
      const size_t end = start + 8 + length;
      if (type == "MTrk") {
        // The name's slot is added before the events are read, because Meta writes to the last
        // one; it also keeps the index equal to the track number.
        out_.trackNames.emplace_back();
        if (!Events(track, end)) return false;
        // Events may stop at an end-of-track event before the chunk's declared end; the next chunk
        // starts at the declared one.
        in_.Seek(end);
        return true;
      }
      in_.Seek(end);
    }
  }

  bool Events(int track, size_t end) {
    int64_t tick = 0;
    int status = 0;  // the running status; 0 when there is none
    bool ended = false;
    while (!ended && in_.at() < end) {
      uint32_t delta = 0;
      if (!in_.Variable(end, delta, "a delta time")) return false;
      tick += delta;
      const size_t at = in_.at();
      int byte = 0;
      if (!in_.Byte(end, byte, "an event")) return false;
      // The count runs over all tracks together, not afresh for each.
      if (++events_ > MidiFile::kMaxEvents) return in_.Fail(at, "more than " + std::to_string(MidiFile::kMaxEvents) + " events");
      if (byte < 0x80) {
        if (status == 0) return in_.Fail(at, "running status with no status before it (data byte " + Hex(byte) + ")");
        // After 90 3C 64, an event starting with 3E keeps status 0x90, and stepping back lets
        // Channel read 3E as the key.
        in_.Seek(at);  // the byte is the event's first data byte
      } else if (byte < 0xF0) {
        status = byte;
      }
      if (byte == 0xFF) {
        // Meta and system exclusive events cancel the running status, so a data byte straight
        // after one is a fault.
        status = 0;
        if (!Meta(tick, end, ended)) return false;
      } else if (byte == 0xF0 || byte == 0xF7) {
        status = 0;
        uint32_t length = 0;
        if (!in_.Variable(end, length, "a system exclusive length")) return false;
        if (length > end - in_.at()) return in_.Fail(at, "system exclusive message runs past the end of its track chunk");
        in_.Seek(in_.at() + length);
      } else if (byte >= 0xF0) {
        return in_.Fail(at, "status " + Hex(byte) + " has no place in a MIDI file");
      } else if (!Channel(track, tick, status, end)) {
        return false;
      }
    }
    // Notes still held when the track ends are let go there.
    for (auto& [key, open] : open_) {
      for (size_t index : open) out_.notes[index].off = tick;
    }
    // The keys of this map do not name the track, so a note left here could be ended by a note-off
    // of the next track.
    open_.clear();
    return true;
  }

  bool Channel(int track, int64_t tick, int status, size_t end) {
    const int kind = status & 0xF0, channel = status & 0x0F;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const int count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    int data[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
      const size_t at = in_.at();
      if (!in_.Byte(end, data[i], "a channel message")) return false;
      if (data[i] >= 0x80) return in_.Fail(at, "data byte " + Hex(data[i]) + " above 127 in a channel message");
    }
    MidiFile::ChannelSetup& setup = out_.setups[{track, channel}];
    if (kind == 0x90 && data[1] > 0) {
      // Stores the index the note is about to take. A pointer would not do, as the vector moves
      // its notes when it grows.
      open_[{channel, data[0]}].push_back(out_.notes.size());
      out_.notes.push_back({track, channel, data[0], data[1], tick, tick});
    } else if (kind == 0x80 || kind == 0x90) {
      // A note-off lets go of the earliest note still held on its key.
      auto found = open_.find({channel, data[0]});
      // A note-off for a key with nothing held is passed over, not reported as a fault.
      if (found != open_.end() && !found->second.empty()) {
        out_.notes[found->second.front()].off = tick;
        found->second.pop_front();
      }
    } else if (kind == 0xC0 && setup.program < 0) {
      // Only the first program change counts: once set, the value is no longer negative. Pan and
      // volume below work the same way.
      setup.program = data[0];
    } else if (kind == 0xB0 && data[0] == 10 && setup.pan < 0) {
      setup.pan = data[1];
    } else if (kind == 0xB0 && data[0] == 7 && setup.volume < 0) {
      setup.volume = data[1];
    }
    return true;
  }

  bool Meta(int64_t tick, size_t end, bool& ended) {
    // Steps back to the 0xFF byte already read, so faults point at the start of the event.
    const size_t at = in_.at() - 1;
    int type = 0;
    uint32_t length = 0;
    if (!in_.Byte(end, type, "a meta event") || !in_.Variable(end, length, "a meta event's length")) return false;
    if (length > end - in_.at()) return in_.Fail(at, "meta event runs past the end of its track chunk");
    const size_t data = in_.at();
    if (type == 0x51) {
      uint32_t micros = 0;
      if (length != 3) return in_.Fail(at, "tempo event of " + std::to_string(length) + " bytes (a tempo has 3)");
      in_.Number(end, 3, micros, "a tempo");
      // Any tempo three bytes hold is a tempo (a ritardando can mark 8 bpm); none has no length.
      if (micros == 0) return in_.Fail(at, "tempo of 0 microseconds a quarter note");
      out_.tempos.push_back({tick, static_cast<int>(micros)});
    } else if (type == 0x58 && length >= 2) {
      uint32_t beats = 0, unit = 0;
      in_.Number(end, 1, beats, "a time signature");
      // The unit is stored as a power of two: 06 03 means 1 << 3 = 8, a 6/8 bar.
      in_.Number(end, 1, unit, "a time signature");
      // A bar of no beats, or of notes shorter than a 1/64, has no bar lines to keep.
      if (beats > 0 && unit <= 6) out_.meters.push_back({tick, static_cast<int>(beats), 1 << unit});
    } else if (type == 0x03 && out_.trackNames.back().empty()) {
      out_.trackNames.back() = TextEncoding::FromUtf8OrLatin1(in_.Text(length));
    } else if (type == 0x2F) {
      ended = true;
    }
    // Moves past the whole payload whatever was read of it, which also skips event types not
    // handled above.
    in_.Seek(data + length);
    return true;
  }

  Bytes in_;
  MidiFile& out_;
  int tracks_ = 0;
  size_t events_ = 0;
  std::map<std::pair<int, int>, std::deque<size_t>> open_;  // (channel, key) -> held notes
};

}  // namespace

bool MidiFile::Parse(const std::string& path, const std::string& bytes, MidiFile& out, std::string& error) {
  // Filled apart from `out`, so a failed read leaves the caller's object as it was.
  MidiFile file;
  Reader reader(path, bytes, file);
  if (!reader.Run()) {
    error = reader.error();
    return false;
  }
  out = std::move(file);
  return true;
}

bool MidiFile::Load(const std::string& path, MidiFile& out, std::string& error) {
  std::string bytes;
  return ToolFiles::Read(path, bytes, error) && Parse(path, bytes, out, error);
}

double MidiFile::Seconds(int64_t tick) const {
  // Seconds for one tick at one microsecond a quarter note. `ticksPerQuarter` must not be 0, which
  // Header ensures for a parsed file.
  const double perTick = 1.0 / (1e6 * ticksPerQuarter);
  const bool summed = summedCount_ == tempos.size() &&
                      (tempos.empty() || (summedLast_.tick == tempos.back().tick &&
                                          summedLast_.microsPerQuarter == tempos.back().microsPerQuarter));
  if (!summed) {
    tempoSeconds_.resize(tempos.size());
    // Each entry adds the stretch before it at the previous tempo. With 480 ticks a quarter,
    // 500000 at tick 0 and 250000 at tick 960, the second entry is 960 * 500000 / 480e6 = 1 s, and
    // tick 1440 then falls at 1.25 s.
    for (size_t k = 0; k < tempos.size(); ++k) {
      tempoSeconds_[k] = k == 0 ? static_cast<double>(tempos[0].tick) * kDefaultTempo * perTick
                                : tempoSeconds_[k - 1] + static_cast<double>(tempos[k].tick - tempos[k - 1].tick) *
                                                             tempos[k - 1].microsPerQuarter * perTick;
    }
    summedCount_ = tempos.size();
    if (!tempos.empty()) summedLast_ = tempos.back();
  }
  // The last tempo change before `tick` (one at `tick` itself starts after it).
  const auto after = std::lower_bound(tempos.begin(), tempos.end(), tick,
                                      [](const Tempo& t, int64_t at) { return t.tick < at; });
  if (after == tempos.begin()) return static_cast<double>(tick) * kDefaultTempo * perTick;
  const size_t k = static_cast<size_t>(after - tempos.begin()) - 1;
  return tempoSeconds_[k] + static_cast<double>(tick - tempos[k].tick) * tempos[k].microsPerQuarter * perTick;
}

int64_t MidiFile::BarAtOrBefore(int64_t tick) const {
  // Bars count from where the time signature in force at `tick` starts.
  const auto after = std::upper_bound(meters.begin(), meters.end(), tick,
                                      [](int64_t at, const Meter& m) { return at < m.tick; });
  if (after == meters.begin()) return 0;
  const Meter& meter = *std::prev(after);
  // Short bars can round down to 0 ticks, as 1/64 does at 1 tick a quarter; the minimum of 1 keeps
  // the division below valid.
  const int64_t length = std::max<int64_t>(1, meter.BarTicks(ticksPerQuarter));
  // The integer division drops the part of a bar begun. In 6/8 from tick 960 at 480 ticks a
  // quarter a bar is 1440 ticks, so tick 3000 gives 960 + 2040 / 1440 * 1440 = 2400.
  return meter.tick + (tick - meter.tick) / length * length;
}

}  // namespace tiles
