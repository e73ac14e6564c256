// TextEncoding: the texts of files made elsewhere (a MIDI file's names, a title typed in a
// Latin-1 terminal) made into the UTF-8 that level sources and the catalogue hold.
#pragma once

#include <string>

namespace tiles {

class TextEncoding {
 public:
  // Whole UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
  static bool IsUtf8(const std::string& bytes);

  // The bytes as UTF-8: kept when they are UTF-8 already, else read as Latin-1 (as most MIDI
  // files' texts are written); control characters are dropped.
  static std::string FromUtf8OrLatin1(const std::string& bytes);
};

}  // namespace tiles
