// Reading XML that comes from outside. Nothing but the text given is read:
// no external DTD or entity is loaded, nothing is fetched, and only the
// predefined and numeric character references are expanded.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct TXmlElement {
  std::string name;
  int depth = 0;  // 0 for the root element
  std::vector<std::pair<std::string, std::string>> attributes;  // UTF-8

  // The attribute's value, or nullptr when the element has none of that name.
  const std::string* Attribute(const std::string& key) const {
    for (const auto& a : attributes)
      if (a.first == key) return &a.second;
    return nullptr;
  }
};

// Calls onElement for each element as its start tag is met, in document
// order. Raises EConvertError saying why and where when the text is not
// well-formed XML; onElement may raise too, which ends the reading.
void ReadXmlElements(const std::string& text,
                     const std::function<void(const TXmlElement&)>& onElement);

}  // namespace platform
