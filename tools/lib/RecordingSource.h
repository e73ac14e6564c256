// RecordingSource: a recording made into a level (RecordingImport), written as a level source.
//
// The source's song is the recording itself (its `recording:` line names the file, the part of
// it and the gain the import chose); its tiles are the import's, as note words on the import's
// tempo and row, each at the beat its note was heard on (to a millionth of a beat), the notes'
// pitches as heard (C4 where none was), long tiles held for their length, doubles with a second
// pitch an octave under. A maker can edit it as any source: move, remove or add a tile, change
// a title, and build it again.
#pragma once

#include <string>

#include "content/RecordingImport.h"

namespace tiles {

class RecordingSource {
 public:
  // The source text for `level`, made from the recording `recording` (as the source will name it:
  // relative to the source's dir, or absolute).
  static std::string ToLevel(const RecordingImport::Result& level, const std::string& recording);
};

}  // namespace tiles
