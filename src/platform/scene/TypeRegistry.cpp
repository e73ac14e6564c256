/*
 * Converts layout colours and binding arguments into typed values, and holds the table of
 * registered component types that the layout looks up by name.
 */
#include "platform/scene/TypeRegistry.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tiles {
namespace layout_detail {

bool ReadColor(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i) {
      // Checked before converting because strtol would quietly stop at a bad character.
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    // In "#ff8000", byte(3) reads "80", which is 128 / 255, about 0.5.
    auto byte = [&](size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (const auto& e : j) {
      if (!e.is_number()) return false;
    }
    // Array components are stored as given, with no division by 255.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
  }
  return false;
}

bool ParseArg(const std::string& text, bool& out) {
  if (text == "true" || text == "1") {
    out = true;
  } else if (text == "false" || text == "0") {
    out = false;
  } else {
    return false;
  }
  return true;
}

bool ParseArg(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  // An overflow shows in errno, and trailing text such as the x in "3x" leaves end short of the
  // terminator.
  return errno == 0 && *end == '\0';
}

bool ParseArg(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // strtod accepts "inf" and "nan", so the finite check has to refuse them.
  return errno == 0 && *end == '\0' && std::isfinite(out);
}

}  // namespace layout_detail

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

ComponentType* TypeRegistry::Find(const std::string& name) {
  auto it = types_.find(name);
  // The pointer stays valid when more types are registered, since unordered_map does not move its
  // elements on rehash.
  return it == types_.end() ? nullptr : &it->second;
}

}  // namespace tiles
