// Readable names for parameterised tests, as ctest and --gtest_list_tests show them: a case's
// own `name`, or a device profile's.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tiles::testing {

// For a table of cases that carry their name: INSTANTIATE_TEST_SUITE_P(..., CaseName()).
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// A device profile as a test name: "phone-cutout" reads PhoneCutout.
inline std::string DeviceTestName(const std::string& device) {
  std::string name;
  bool wordStart = true;
  for (char c : device) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    wordStart = false;
  }
  return name;
}

// For a list of device profiles: INSTANTIATE_TEST_SUITE_P(..., DeviceName()).
struct DeviceName {
  std::string operator()(const ::testing::TestParamInfo<const char*>& info) const {
    return DeviceTestName(info.param);
  }
};

}  // namespace tiles::testing
