// XmlLite, the system's own reader, loaded from the system folder when it is
// first needed (mingw-w64 has no import library for it).
#include "platform/Xml.h"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// The lambda initialises a function-local static, so the DLL is looked up once. Whatever it
// yields, null included, is returned by later calls without another try. The module is never
// freed, which keeps the function pointer valid.
CreateXmlReaderFn LoadCreateXmlReader() {
  static CreateXmlReaderFn create = [] {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small, so n is the
    // length of a folder name only below MAX_PATH.
    if (n == 0 || n >= MAX_PATH) return CreateXmlReaderFn{};
    const std::wstring path = std::wstring(folder, n) + L"\\xmllite.dll";
    HMODULE module = LoadLibraryW(path.c_str());
    return module ? reinterpret_cast<CreateXmlReaderFn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                  : CreateXmlReaderFn{};
  }();
  return create;
}

// Holds one COM reference and releases it at the end of the scope, also when an exception leaves
// it. Don't copy one: both copies would release the same reference.
template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

std::string HexCode(HRESULT hr) {
  // A failing HRESULT is negative. Going through uint32_t first keeps 0x80004005 as it is; widened
  // directly it would become 0xFFFFFFFF80004005.
  return Format("0x%.8x", {int64_t{static_cast<uint32_t>(hr)}});
}

std::string Text(const wchar_t* text, UINT length) {
  return text ? win32::Narrow(text, length) : std::string();
}

}  // namespace

void ReadXmlElements(const std::string& text,
                     const std::function<void(const TXmlElement&)>& onElement) {
  const CreateXmlReaderFn create = LoadCreateXmlReader();
  if (!create) throw EOSError("The system's XML reader (xmllite.dll) could not be loaded.");
  // The stream takes its length as a 32-bit UINT, so a longer text would be cut by the cast below.
  if (text.size() > 0xFFFFFFFFu) throw EConvertError("The XML text is too large.");
  ComPtr<IStream> stream;
  stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()),
                               static_cast<UINT>(text.size()));
  if (!stream.p) throw EOSError("Out of memory for the XML text.");
  ComPtr<IXmlReader> reader;
  HRESULT hr = create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.p), nullptr);
  if (FAILED(hr)) throw EOSError("CreateXmlReader failed: " + HexCode(hr));
  // A document type declaration is read (DAT files carry one) but nothing it
  // names is loaded: there is no resolver. Entities defined inside it may
  // not grow without bound.
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
  reader->SetProperty(XmlReaderProperty_XmlResolver, 0);
  reader->SetProperty(XmlReaderProperty_MaxEntityExpansion, 10000);
  hr = reader->SetInput(stream.p);
  if (FAILED(hr)) throw EOSError("The XML reader refused its input: " + HexCode(hr));

  XmlNodeType type;
  // Read gives S_FALSE at the end of the input. That ends the loop but is no failure, so the check
  // after the loop lets it pass.
  while ((hr = reader->Read(&type)) == S_OK) {
    if (type != XmlNodeType_Element) continue;
    TXmlElement element;
    const wchar_t* value = nullptr;
    UINT length = 0;
    UINT depth = 0;
    if (FAILED(hr = reader->GetQualifiedName(&value, &length))) break;
    element.name = Text(value, length);
    // The depth is taken while the reader still stands on the element, before it moves to the
    // attributes.
    reader->GetDepth(&depth);
    element.depth = static_cast<int>(depth);
    for (hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
      std::string name;
      if (SUCCEEDED(reader->GetQualifiedName(&value, &length))) name = Text(value, length);
      if (SUCCEEDED(reader->GetValue(&value, &length)))
        element.attributes.emplace_back(std::move(name), Text(value, length));
    }
    if (FAILED(hr)) break;
    reader->MoveToElement();
    onElement(element);
  }
  // Elements read before the error have already been handed to onElement, so a caller must be
  // ready to drop partial results.
  if (FAILED(hr)) {
    UINT line = 0, column = 0;
    reader->GetLineNumber(&line);
    reader->GetLinePosition(&column);
    throw EConvertError("not well-formed XML: error " + HexCode(hr) + " (line " +
                        std::to_string(line) + ", column " + std::to_string(column) + ")");
  }
}

}  // namespace platform
