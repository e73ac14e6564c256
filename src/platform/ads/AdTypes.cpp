/*
 * Translates ad formats to and from their text names through a single table indexed by the enum's
 * value.
 */
#include "platform/ads/AdTypes.h"

#include <array>

namespace tiles {
namespace {

// Entries follow AdFormat's order. A format without a name here would leave a null pointer.
constexpr std::array<const char*, static_cast<size_t>(AdFormat::Count)> kNames{
    "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open"};

}  // namespace

const char* AdFormatName(AdFormat format) {
  const auto i = static_cast<size_t>(format);
  return i < kNames.size() ? kNames[i] : "unknown";
}

bool AdFormatFromName(const std::string& name, AdFormat& format) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) {
      format = static_cast<AdFormat>(i);
      return true;
    }
  }
  return false;
}

}  // namespace tiles
