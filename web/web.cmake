# The web build: the game compiled with emscripten into tiles.js and tiles.wasm, with the game
# data packed beside them (tiles.data, loaded into the page's file system at /data).
# CMakeLists.txt includes it with the sources listed.
#
# Configured by `make web` with the emscripten toolchain and
#   TILES_WEB_PREFIX    the libraries built by scripts/web-libs
#   TILES_WEB_DESKTOP   the desktop build: its data dir (the sounds and songs its tools made)
#                       and the content key it signs the served catalogue with
# The platform's web backends (XWeb.cpp) stand in for the desktop's (X.cpp); the game's
# sources are the same. No tests, tools or benchmarks here: they run on the desktop, and the
# page itself is tested in a browser (make test-web).

set(TILES_WEB_PREFIX "" CACHE PATH "the libraries built for the web (scripts/web-libs)")
set(TILES_WEB_DESKTOP "" CACHE PATH "the desktop build, whose data and content key the page takes")
if(NOT TILES_WEB_PREFIX OR NOT TILES_WEB_DESKTOP)
  message(FATAL_ERROR "the web build needs TILES_WEB_PREFIX and TILES_WEB_DESKTOP (make web sets them)")
endif()

# Exceptions as the desktop has them (the JSON reader's errors, a scheduled step that throws),
# with WebAssembly's own exception handling: no JavaScript round trip.
set(TILES_WEB_FLAGS -fwasm-exceptions)
add_compile_options(${TILES_WEB_FLAGS})
# The coroutine types come from <experimental/coroutine> (web/include/coroutine says why);
# the compiler finds them there and says it will not in a later version, which this build pins.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(${TILES_WEB_FLAGS})

# nlohmann's header-only JSON reader from the system, without the rest of /usr/include.
set(TILES_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${TILES_WEB_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${TILES_WEB_INCLUDE}/nlohmann SYMBOLIC)

# The platform's sources, each desktop backend replaced by its web one.
foreach(web IN LISTS TILES_PLATFORM_SOURCES)
  if(web MATCHES "^(.*)Web\\.cpp$")
    list(REMOVE_ITEM TILES_PLATFORM_SOURCES "${CMAKE_MATCH_1}.cpp")
  endif()
endforeach()
add_library(tiles_platform STATIC ${TILES_PLATFORM_SOURCES})
target_include_directories(tiles_platform PUBLIC src ${CMAKE_SOURCE_DIR}/web/include ${TILES_WEB_INCLUDE})
target_include_directories(tiles_platform SYSTEM PRIVATE ${TILES_WEB_PREFIX}/include/SDL2 ${TILES_WEB_PREFIX}/include)
target_compile_definitions(tiles_platform PUBLIC TILES_DATA_DIR="/data" TILES_CONTENT_DIR="/content")
target_link_directories(tiles_platform PUBLIC ${TILES_WEB_PREFIX}/lib)
target_link_libraries(tiles_platform PUBLIC SDL2_ttf SDL2_image SDL2 freetype sndfile FLAC opus vorbisenc vorbis ogg
  zip z sqlite3 sodium aubio openal idbfs.js)

# The development build, as `tiles` is on the desktop: the page's address may ask for the
# autoplayer and the other developer switches (the browser test does).
add_executable(tiles ${TILES_GAME_SOURCES} ${TILES_APP_SOURCES} src/app/main.cpp)
target_link_libraries(tiles PRIVATE tiles_platform)
target_include_directories(tiles PRIVATE ${TILES_WEB_DESKTOP}/generated)
# The page's own start-up (the private dir's IndexedDB mirror, the address's options) runs
# before main; the data is packed at /data and loaded with the page.
target_link_options(tiles PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS] -sMIN_WEBGL_VERSION=1
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js
  --preload-file ${TILES_WEB_DESKTOP}/data@/data)
set_target_properties(tiles PROPERTIES SUFFIX ".js" LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
