# The web build: the game compiled with emscripten into tiles.js and tiles.wasm, with the game
# data packed beside them (tiles.data, loaded into the page's file system at /data), twice:
# the player's page in page/ (as `tiles-player` on the desktop: no developer switch through
# the address) and the test page in test-page/ (as `tiles`: the browser test's autoplayer).
# CMakeLists.txt includes it with the sources listed.
#
# Configured by `make web` with the emscripten toolchain and
#   TILES_WEB_PREFIX    the libraries built by scripts/web-libs
#   TILES_WEB_DESKTOP   the desktop build: its data dir (the sounds and songs its tools made)
#                       and the content key it signs the served catalogue with
#   TILES_WEB_THREADS   ON: the flavour for a cross-origin isolated page (tiles-threads.js and
#                       its worker script), with worker threads as on the desktop; the libraries
#                       then come from scripts/web-libs' threads flavour
# The platform's web backends (XWeb.cpp) stand in for the desktop's (X.cpp); the game's
# sources are the same. No tests, tools or benchmarks here: they run on the desktop, and the
# page itself is tested in a browser (make test-web).

set(TILES_WEB_PREFIX "" CACHE PATH "the libraries built for the web (scripts/web-libs)")
set(TILES_WEB_DESKTOP "" CACHE PATH "the desktop build, whose data and content key the page takes")
option(TILES_WEB_THREADS "the flavour with worker threads, for a cross-origin isolated page" OFF)
if(NOT TILES_WEB_PREFIX OR NOT TILES_WEB_DESKTOP)
  message(FATAL_ERROR "the web build needs TILES_WEB_PREFIX and TILES_WEB_DESKTOP (make web sets them)")
endif()

# Exceptions as the desktop has them (the JSON reader's errors, a scheduled step that throws),
# with WebAssembly's own exception handling: no JavaScript round trip.
set(TILES_WEB_FLAGS -fwasm-exceptions)
if(TILES_WEB_THREADS)
  list(APPEND TILES_WEB_FLAGS -pthread)
endif()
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

# The game once for both programs, which differ only in main.cpp.
add_library(tiles_game STATIC ${TILES_GAME_SOURCES} ${TILES_APP_SOURCES})
target_link_libraries(tiles_game PUBLIC tiles_platform)
target_include_directories(tiles_game PUBLIC ${TILES_WEB_DESKTOP}/generated)

# The page's own start-up (the private dir's IndexedDB mirror, the address's options) runs
# before main; the data is packed at /data and loaded with the page.
set(TILES_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=[FS] -sMIN_WEBGL_VERSION=1
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js --preload-file ${TILES_WEB_DESKTOP}/data@/data)
set(TILES_WEB_NAME tiles)
if(TILES_WEB_THREADS)
  # The threads start from a pool made as the page loads: a thread asked for later would wait
  # for the main thread to yield, and the main thread waits for the bands it rasterises. The
  # pool holds the sprite workers, a picture's bands and the ad network's thread. Memory that
  # grows is slower for JavaScript's view of it, which only the page's start-up and the
  # fetches' copies use.
  list(APPEND TILES_WEB_LINK -sENVIRONMENT=web,worker -Wno-pthreads-mem-growth
    "-sPTHREAD_POOL_SIZE=Math.min(navigator.hardwareConcurrency||4,8)*2+1")
  set(TILES_WEB_NAME tiles-threads)
else()
  list(APPEND TILES_WEB_LINK -sENVIRONMENT=web)
endif()

# The player's page (page/) and the test page (test-page/): the same files by the same names.
function(tiles_web_program target dir)
  add_executable(${target} src/app/main.cpp)
  target_link_libraries(${target} PRIVATE tiles_game)
  target_link_options(${target} PRIVATE ${TILES_WEB_LINK})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${TILES_WEB_NAME} SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${dir} LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
endfunction()
tiles_web_program(tiles-player page)
target_compile_definitions(tiles-player PRIVATE TILES_PLAYER_BUILD=1)
tiles_web_program(tiles test-page)
