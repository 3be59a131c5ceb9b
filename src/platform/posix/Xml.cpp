#include "platform/Xml.h"

#include <pugixml.hpp>

#include <algorithm>

#include "platform/Errors.h"

namespace platform {

void ReadXmlElements(const std::string& text,
                     const std::function<void(const TXmlElement&)>& onElement) {
  pugi::xml_document document;
  // pugixml skips a document type declaration without reading what it
  // names, and leaves entities other than the predefined ones as text.
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    const size_t at = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(0, result.offset)));
    const auto line = std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n') + 1;
    throw EConvertError(std::string("not well-formed XML: ") + result.description() +
                        " (line " + std::to_string(line) + ")");
  }
  // Walked without recursion: a deeply nested file cannot exhaust the stack.
  pugi::xml_node node = document.first_child();
  int depth = 0;
  while (node) {
    if (node.type() == pugi::node_element) {
      TXmlElement element;
      element.name = node.name();
      element.depth = depth;
      for (const pugi::xml_attribute& a : node.attributes())
        element.attributes.emplace_back(a.name(), a.value());
      onElement(element);
    }
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == document) node = pugi::xml_node();
    }
    if (node) node = node.next_sibling();
  }
}

}  // namespace platform
