// A strict pull reader for XML that comes from outside, the same code on
// every system. It reads the text in pieces as it goes and builds no tree,
// so its memory does not grow with the document: one piece of input, the
// start tag at hand and the names of the open elements.
//
// Nothing but the text given is read: a document type declaration is
// checked for its extent and skipped, nothing it names is loaded or
// fetched, and only the predefined entities (&amp; &lt; &gt; &apos; &quot;)
// and character references are expanded; a reference to any other entity
// is refused. A document that is not well-formed XML 1.0 is refused with
// the reason and the line. Encodings: UTF-8 (with or without a byte-order
// mark), UTF-16 with a byte-order mark or a declaration, ISO-8859-1 and
// US-ASCII where declared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Fills buffer with up to size bytes of the document and returns how many;
// 0 at its end. It may raise, which ends the reading.
using TXmlSource = std::function<size_t(char* buffer, size_t size)>;

// A source over text held in memory; the text must outlive the reader.
TXmlSource XmlTextSource(std::string_view text);

class TXmlReader {
 public:
  // Limits that keep a hostile document from taking the stack or the
  // memory; documents within them are read whole.
  static constexpr int kMaxDepth = 256;
  // A start tag's name and attributes, or any other name, as UTF-8.
  static constexpr size_t kMaxTagSize = size_t{1} << 20;

  explicit TXmlReader(TXmlSource source);
  ~TXmlReader();
  TXmlReader(const TXmlReader&) = delete;
  TXmlReader& operator=(const TXmlReader&) = delete;

  // Moves to the next element's start tag (an empty element counts as one),
  // in document order. False once the document has ended and has been read
  // to its end. Raises EConvertError "not well-formed XML: <why> (line N)".
  bool NextElement();

  // The element at hand; valid until the next call of NextElement.
  const std::string& Name() const;
  int Depth() const;  // 0 for the root element
  // The attribute's value with its references expanded, or nothing.
  std::optional<std::string_view> Attribute(std::string_view name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
