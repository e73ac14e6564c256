// SvgAttributes (engine internals): finding attributes in the text of an SVG element's tag.
//
// The sprite cache reads its metadata from the root tag and the rasteriser rewrites the
// root's size; both find the root and scan its tag the same way, here.
#pragma once

#include <cstddef>
#include <string>

namespace tiles {

// Where an attribute `name="value"` (or with single quotes) stands in a tag's text.
struct AttributeSpan {
  size_t begin = std::string::npos;  // the attribute's first character
  size_t valueBegin = 0, valueEnd = 0;  // the value, without its quotes
  size_t end = 0;  // one past the closing quote
  bool IsFound() const { return begin != std::string::npos; }
};

// Where the root element's tag `<svg` begins in a document, skipping comments and other
// markup that merely mention it; npos when there is none.
size_t FindSvgRoot(const std::string& text);

// The first whole attribute `name` at or after `from` (a name inside another is skipped).
AttributeSpan FindAttribute(const std::string& tag, const std::string& name, size_t from = 0);

// The value of attribute `name`, or "" when absent.
std::string AttributeValue(const std::string& tag, const std::string& name);

// Removes every attribute `name` (with its value) from the tag.
void RemoveAttribute(std::string& tag, const std::string& name);

}  // namespace tiles
