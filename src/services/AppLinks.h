// AppLinks: the app's outside addresses, fixed when the game is built.
//
// Every address the game hands to the outside world is set here and nowhere else, so a
// release build changes them in one place (or with -D on the compiler's command line).
// GameManager copies them into its fields when it is created.
#pragma once

namespace tiles::applinks {

// The app's identifier in the store; the store link is its prefix followed by this.
#ifndef TILES_STORE_ID
#define TILES_STORE_ID "io.github.tiles.rhythm"
#endif
// The store's web page of the same listing, for a platform that cannot open the store link.
#ifndef TILES_STORE_WEB_PREFIX
#define TILES_STORE_WEB_PREFIX "https://play.google.com/store/apps/details?id="
#endif
#ifndef TILES_PRIVACY_URL
#define TILES_PRIVACY_URL "https://tiles.example.org/privacy"
#endif
// The content server's base address, ending in "/": by default the build's content dir, so
// levels load with no server. --content-url replaces it for a run.
#ifndef TILES_CONTENT_URL
#define TILES_CONTENT_URL "file://" TILES_CONTENT_DIR "/"
#endif

// The public key (Ed25519, hex) the content server's catalogue is signed with. A release build
// sets its own; any other build takes the throwaway key its content build made.
#ifndef TILES_CONTENT_KEY
#include "ContentKey.h"
#endif

inline constexpr const char* kStoreLinkPrefix = "market://details?id=";
inline constexpr const char* kStoreId = TILES_STORE_ID;
inline constexpr const char* kStoreWebPrefix = TILES_STORE_WEB_PREFIX;
inline constexpr const char* kPrivacyPolicy = TILES_PRIVACY_URL;
inline constexpr const char* kContentServer = TILES_CONTENT_URL;
inline constexpr const char* kContentKey = TILES_CONTENT_KEY;

}  // namespace tiles::applinks
