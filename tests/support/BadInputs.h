// A table of inputs a reader must refuse, and the check that each refusal points at the place
// at fault (a line, a byte) and says why.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tiles::testing {

struct BadInput {
  const char* what;
  std::string input;
  std::size_t at;    // the line or the byte the message points at
  const char* says;  // words the message must hold
};

// Each case: `read(input, error)` refuses it, with an error that starts "<place><at>: " and
// holds the case's words.
template <class Read>
void ExpectEachRefused(const std::vector<BadInput>& cases, const std::string& place, Read read) {
  for (const BadInput& c : cases) {
    std::string error;
    EXPECT_FALSE(read(c.input, error)) << c.what;
    EXPECT_EQ(error.rfind(place + std::to_string(c.at) + ": ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace tiles::testing
