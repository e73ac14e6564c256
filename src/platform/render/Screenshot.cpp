#include "platform/render/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/EventLog.h"
#include "platform/core/Log.h"

namespace tiles {

namespace {

// The PNG encoder writes into memory, so a write the disk refuses (full, gone) is seen where
// the file is written, not lost in the encoder's stream.
size_t AppendBytes(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
  const auto* from = static_cast<const unsigned char*>(data);
  bytes->insert(bytes->end(), from, from + size * count);
  return count;
}

// Whatever offset is asked for, the answer is the size so far and nothing moves, because
// AppendBytes can only add at the end.
Sint64 EndOfBytes(SDL_RWops* rw, Sint64, int) {
  return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size());
}

bool EncodePng(SDL_Surface* surface, std::vector<unsigned char>& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->hidden.unknown.data1 = &out;
  rw->write = AppendBytes;
  rw->seek = EndOfBytes;
  // The 0 leaves the stream open; SDL_FreeRW then releases only the stream struct, and the bytes
  // stay with the caller.
  const bool encoded = IMG_SavePNG_RW(surface, rw, 0) == 0;
  SDL_FreeRW(rw);
  return encoded && !out.empty();
}

// The whole file at `path`, or false with the reason: a short write, or a close that fails (a
// full disk often says so only there).
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  why = std::strerror(written ? errno : writeErrno);
  return false;
}

// A picture file goes to a hidden name beside it and is renamed over it only when all its
// bytes are written, so no one ever finds half a picture. A name that is not a file (a
// device, a pipe) is written as it stands.
bool WriteFile(const std::string& file, const std::vector<unsigned char>& bytes, std::string& why) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return WriteBytes(file, bytes, why);
  const std::filesystem::path final(file);
  const std::string temp = (final.parent_path() / ("." + final.filename().string() + ".part")).string();
  if (WriteBytes(temp, bytes, why) && std::rename(temp.c_str(), file.c_str()) == 0) return true;
  if (why.empty()) why = std::strerror(errno);
  std::remove(temp.c_str());
  return false;
}

}  // namespace

bool Screenshot::Save(const std::string& file) {
  PixelImage frame;
  if (!Renderer::ReadPixels(frame)) {
    Log::Line("screenshot %s not written: no frame", file.c_str());
    return false;
  }
  // The surface borrows frame.pixels, so frame must outlive it. Rows are width * 4 bytes with no
  // padding, and the packed RGBA8888 format matches 0xRRGGBBAA on either byte order.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.width, frame.height, 32,
                                                      frame.width * 4, SDL_PIXELFORMAT_RGBA8888);
  std::vector<unsigned char> png;
  const bool encoded = s && EncodePng(s, png);
  if (s) SDL_FreeSurface(s);
  std::string why = encoded ? "" : IMG_GetError();
  if (!encoded || !WriteFile(file, png, why)) {
    Log::Line("screenshot %s not written: %s", file.c_str(), why.c_str());
    return false;
  }
  EventLog::Write("screenshot", {{"file", file}});
  return true;
}

bool Screenshot::Load(const std::string& file, PixelImage& out) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    Log::Line("picture %s unreadable: %s", file.c_str(), IMG_GetError());
    return false;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
  SDL_FreeSurface(loaded);
  if (!s) return false;
  out.width = s->w;
  out.height = s->h;
  out.pixels.resize(static_cast<size_t>(s->w) * s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows are found by pitch, since a surface may pad them; only w pixels of each are copied, so
    // out stays tightly packed.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    std::copy(row, row + s->w, out.pixels.begin() + static_cast<ptrdiff_t>(y) * s->w);
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace tiles
