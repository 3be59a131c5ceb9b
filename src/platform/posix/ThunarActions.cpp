#include "platform/posix/ThunarActions.h"

#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"
#include "platform/XmlReader.h"

namespace platform {

namespace {

struct Span {
  size_t begin = 0, end = 0;  // [begin, end)
};

// Where things are in a uca.xml that the XML parser has found well-formed.
struct Layout {
  std::vector<Span> ours;  // our <action> elements
  Span rootEnd;            // "</actions>", or the whole "<actions/>"
  bool rootIsEmpty = false;
};

bool At(const std::string& s, size_t i, const char* what) {
  return s.compare(i, std::char_traits<char>::length(what), what) == 0;
}

// The end of what starts at i and ends with the first `close` after it.
size_t After(const std::string& s, size_t i, const char* close) {
  const size_t at = s.find(close, i);
  return at == std::string::npos ? s.size() : at + std::char_traits<char>::length(close);
}

// Past a tag or declaration's closing '>', skipping quoted values (which may
// hold '>') and, in a document type, the internal subset in brackets.
size_t PastMarkup(const std::string& s, size_t i) {
  bool inSubset = false;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const size_t q = s.find(c, i + 1);
      i = q == std::string::npos ? s.size() : q + 1;
    } else if (inSubset && At(s, i, "<!--")) {
      i = After(s, i, "-->");
    } else if (inSubset && At(s, i, "<?")) {
      i = After(s, i, "?>");
    } else {
      if (c == '[') inSubset = true;
      if (c == ']') inSubset = false;
      ++i;
      if (c == '>' && !inSubset) break;
    }
  }
  return i;
}

std::string TagName(const std::string& s, size_t i) {
  size_t end = i;
  while (end < s.size() && s[end] != '>' && s[end] != '/' &&
         static_cast<unsigned char>(s[end]) > ' ')
    ++end;
  return s.substr(i, end - i);
}

Layout Scan(const std::string& xml, const std::string& id) {
  // The parser says whether the text is well-formed; only then is it
  // walked here, which needs the positions the parser does not give.
  TXmlReader reader(XmlTextSource(xml));
  while (reader.NextElement())
    if (reader.Depth() == 0 && reader.Name() != "actions")
      throw EConvertError("its root element is <" + reader.Name() + ">, not <actions>");
  Layout layout;
  std::vector<std::string> open;  // the names of the elements we are in
  size_t actionBegin = 0;
  bool actionIsOurs = false;
  bool inUniqueId = false;
  std::string uniqueId;
  size_t i = 0;
  while (i < xml.size()) {
    const size_t lt = xml.find('<', i);
    if (lt == std::string::npos) break;
    if (inUniqueId) uniqueId += xml.substr(i, lt - i);
    if (At(xml, lt, "<!--")) {
      i = After(xml, lt, "-->");
    } else if (At(xml, lt, "<![CDATA[")) {
      const size_t end = After(xml, lt, "]]>");
      if (inUniqueId) uniqueId += xml.substr(lt + 9, end - 3 - (lt + 9));
      i = end;
    } else if (At(xml, lt, "<?")) {
      i = After(xml, lt, "?>");
    } else if (At(xml, lt, "<!")) {
      i = PastMarkup(xml, lt);
    } else if (At(xml, lt, "</")) {
      i = PastMarkup(xml, lt);
      if (open.size() == 3 && inUniqueId) {
        inUniqueId = false;
        if (Trim(uniqueId) == id) actionIsOurs = true;
      } else if (open.size() == 2 && open[1] == "action" && actionIsOurs) {
        layout.ours.push_back({actionBegin, i});
      } else if (open.size() == 1) {
        layout.rootEnd = {lt, i};
      }
      open.pop_back();
    } else {
      i = PastMarkup(xml, lt);
      const std::string name = TagName(xml, lt + 1);
      const bool empty = xml[i - 2] == '/';
      if (open.empty() && empty) {
        layout.rootEnd = {lt, i};
        layout.rootIsEmpty = true;
      }
      if (open.size() == 1 && name == "action") {
        actionBegin = lt;
        actionIsOurs = false;
      }
      if (!empty) {
        open.push_back(name);
        if (open.size() == 3 && open[1] == "action" && name == "unique-id") {
          inUniqueId = true;
          uniqueId.clear();
        }
      }
    }
  }
  return layout;
}

// A span widened to its whole lines when nothing else shares them, so that
// removing it leaves no blank line behind.
Span WholeLines(const std::string& xml, Span s) {
  size_t b = s.begin;
  while (b > 0 && (xml[b - 1] == ' ' || xml[b - 1] == '\t')) --b;
  if (b == 0 || xml[b - 1] == '\n') {
    s.begin = b;
    if (s.end < xml.size() && xml[s.end] == '\n') ++s.end;
  }
  return s;
}

std::string Without(const std::string& xml, const std::vector<Span>& spans) {
  std::string out;
  size_t from = 0;
  for (const Span& s : spans) {
    const Span whole = WholeLines(xml, s);
    out.append(xml, from, whole.begin - from);
    from = whole.end;
  }
  out.append(xml, from, std::string::npos);
  return out;
}

std::vector<Span> Shifted(std::vector<Span> spans, size_t by) {
  for (Span& s : spans) {
    s.begin -= by;
    s.end -= by;
  }
  return spans;
}

}  // namespace

bool HasThunarAction(const std::string& xml, const std::string& id) {
  return !Scan(xml, id).ours.empty();
}

std::string WithThunarAction(const std::string& xml, const std::string& id,
                             const std::string& action) {
  const Layout layout = Scan(xml, id);
  if (!layout.ours.empty()) {
    // In the place of the first, where the user may have moved it; the
    // line break after the old element stays.
    std::string element = action;
    if (!element.empty() && element.back() == '\n') element.pop_back();
    const Span first = layout.ours.front();
    const std::vector<Span> others(layout.ours.begin() + 1, layout.ours.end());
    return xml.substr(0, first.begin) + element +
           Without(xml.substr(first.end), Shifted(others, first.end));
  }
  const Span end = layout.rootEnd;
  if (layout.rootIsEmpty)
    return xml.substr(0, end.begin) + "<actions>\n" + action + "</actions>" + xml.substr(end.end);
  // On a line of its own before "</actions>", so that removing it gives the
  // text back as it was.
  size_t at = end.begin;
  while (at > 0 && (xml[at - 1] == ' ' || xml[at - 1] == '\t')) --at;
  if (at == 0 || xml[at - 1] == '\n') return xml.substr(0, at) + action + xml.substr(at);
  return xml.substr(0, end.begin) + "\n" + action + xml.substr(end.begin);
}

std::string WithoutThunarAction(const std::string& xml, const std::string& id) {
  return Without(xml, Scan(xml, id).ours);
}

}  // namespace platform
