/*
 * Scans SVG text by plain string search, without building a document tree. Positions found in the
 * tag drive the rest: the value reader cuts a substring out of the span, and the remover erases
 * the span and searches again. No state is kept between calls, and a span holds only for the
 * unchanged string it came from.
 */
#include "platform/render/SvgAttributes.h"

#include <cctype>

namespace tiles {
namespace {

bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

size_t FindSvgRoot(const std::string& text) {
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      const size_t end = text.find("-->", at + 4);
      if (end == std::string::npos) return std::string::npos;
      at = end + 3;
      continue;
    }
    const size_t next = at + 4;
    // The character after these four must end the name, so "<svgx" is passed over, as is a text
    // that stops right after "<svg".
    if (text.compare(at, 4, "<svg") == 0 && next < text.size() &&
        (Space(text[next]) || text[next] == '>' || text[next] == '/')) {
      return at;
    }
    ++at;
  }
  return std::string::npos;
}

AttributeSpan FindAttribute(const std::string& tag, const std::string& name, size_t from) {
  size_t at = from;
  while ((at = tag.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && Space(tag[at - 1]);
    size_t p = at + name.size();
    while (p < tag.size() && Space(tag[p])) ++p;
    if (starts && p < tag.size() && tag[p] == '=') {
      ++p;
      while (p < tag.size() && Space(tag[p])) ++p;
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        const size_t close = tag.find(tag[p], p + 1);
        if (close != std::string::npos) return {at, p + 1, close, close + 1};
      }
    }
    at += name.size();
  }
  return {};
}

std::string AttributeValue(const std::string& tag, const std::string& name) {
  const AttributeSpan span = FindAttribute(tag, name);
  return span.IsFound() ? tag.substr(span.valueBegin, span.valueEnd - span.valueBegin) : "";
}

void RemoveAttribute(std::string& tag, const std::string& name) {
  // Searching resumes where the erased attribute began, since nothing before that point matched.
  for (AttributeSpan span = FindAttribute(tag, name); span.IsFound(); span = FindAttribute(tag, name, span.begin)) {
    tag.erase(span.begin, span.end - span.begin);
  }
}

}  // namespace tiles
