// Whether this build runs under AddressSanitizer: there the slow programs play a sample of what
// the normal build plays whole, so they stay quick in both.
#pragma once

namespace tiles::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace tiles::testing
