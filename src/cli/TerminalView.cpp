#include "cli/TerminalView.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace {

// The length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A continuation
  // byte such as 0x80 fits no pattern and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as none, which also keeps the reads below in
  // range.
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // The bit pattern alone would accept overlong forms such as C0 80, so the full check has the
  // last word.
  return platform::IsValidUtf8(text.substr(i, n)) ? n : 0;
}

// The code point of the valid n-byte UTF-8 sequence at text[i].
char32_t CodePoint(const std::string& text, size_t i, size_t n) {
  // Indexed by sequence length; each mask strips the length marker from the lead byte. For E2 80
  // AE, 0xE2 & 0x0F is 2, and two steps of six bits give 0x80 and then 0x202E.
  static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(text[i]) & kLeadBits[n];
  for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return code;
}

// Standard Base64 with padding: three bytes become four characters, and a rest of one or two bytes
// is filled up with '='. The single byte 0xFF gives "/w==", empty input an empty string.
std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts to unsigned char, a byte from 0x80 up could be negative and spill its sign
    // bits over the others.
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

using json = nlohmann::ordered_json;

// An object on one line; names that are no valid UTF-8 have U+FFFD shown.
std::string OneLine(const json& object) {
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A name as JSON text, with its exact bytes beside it where they are no
// UTF-8 (the text then carries U+FFFD in their place).
void PutName(json& object, const char* key, const std::string& name) {
  // An empty name becomes null, so the key is there for every object.
  if (name.empty()) {
    object[key] = nullptr;
    return;
  }
  // The raw bytes may go in as they are: the JSON library checks UTF-8 only in dump, which is why
  // the callers dump with the replace handler instead of the default one, which throws.
  object[key] = name;
  if (!platform::IsValidUtf8(name)) object[std::string(key) + "_bytes"] = Base64(name);
}

const char* RestoreText(TTrimResult result) {
  switch (result) {
    case trOK:
      return "Restore OK!";
    case trAlreadyTrimmed:
      return "Nothing to restore.";
    default:
      return "Restore failed...";
  }
}

}  // namespace

// Takes one whole sequence per turn. Valid multi-byte characters pass unchanged unless they are C1
// controls or invisible formatters, and a byte that starts no valid sequence is escaped alone, so
// reading picks up again at the very next byte.
std::string TerminalView::Escape(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = Utf8SequenceAt(text, i);
    // C1 controls (U+0080..U+009F) act on terminals too.
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n > 1 && !c1) {
      const char32_t code = CodePoint(text, i, n);
      if (platform::IsInvisibleFormatter(code)) {
        // Shown by its number: it could turn the rest of the line around.
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
      } else {
        out.append(text, i, n);
      }
      i += n;
      continue;
    }
    if (n == 1 && c >= 0x20 && c != 0x7F) {
      // Doubled so that a name holding a backslash and an n differs from one holding a newline.
      // Where the backslash is the path delimiter it stays single, and paths remain readable.
      if (c == '\\' && platform::kPathDelim != '\\') out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // What gets here is an ASCII control, a byte of no valid sequence, or a C1 control, whose two
    // bytes are both shown: U+0085 becomes \xc2\x85.
    const size_t count = c1 ? 2 : 1;
    for (size_t k = 0; k < count; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + k]);
      if (b == '\n')
        out += "\\n";
      else if (b == '\t')
        out += "\\t";
      else if (b == '\r')
        out += "\\r";
      else
        out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    }
    i += count;
  }
  return out;
}

TerminalView::TerminalView(Output output, bool progressBar, std::FILE* out, std::FILE* err)
    : output_(output),
      progressBar_(progressBar),
      out_(out),
      err_(err),
      outIsTerminal_(platform::IsTerminal(out)) {}

void TerminalView::SetHint(const std::string& text) {
  hint_ = text;
}

// The maximum is more than the scale of the bar: it is also the n in "[k/n]" and the total in the
// summary, so it has to be set before the first file is reported.
void TerminalView::SetGaugeMax(int max) {
  max_ = max;
  DrawBar();
}

void TerminalView::SetGaugeProgress(int progress) {
  progress_ = progress;
  DrawBar();
}

// Out with each file, so that a report that cannot be written stops the
// batch at the file whose line was lost, and every line before it is out.
void TerminalView::PutLine(const std::string& line) {
  platform::WriteText(out_, line);
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    // errno is copied first, as the calls that follow may overwrite it. Clearing the stream's
    // error flag keeps this failure from being reported again by a later PutLine.
    const int code = errno;
    std::clearerr(out_);
    throw EReportError("cannot write the report to standard output: " +
                           platform::SysErrorMessage(code),
                       code);
  }
}

void TerminalView::FileDone(const FileReport& report) {
  ++done_;
  ++reported_;
  const bool ok = report.kind == FileReport::Kind::kResult &&
                  (report.result == trOK || report.result == trAlreadyTrimmed) &&
                  !report.renameRefused;
  if (!ok) allSucceeded_ = false;
  if (report.kind == FileReport::Kind::kResult && report.result == trOK) ++trimmed_;
  if (output_ == Output::kJson) {
    // Each file as it is done: memory stays the same however many there are.
    if (watching_)
      PutJsonLine(FileJson(report, true));
    else
      PutJsonFile(FileJson(report));
    return;
  }
  if (output_ == Output::kQuiet && ok) return;
  ClearBar();
  PutLine(FormatLine(done_, max_, report, restoring_) + "\n");
}

// The JSON document is written as the files are done: its head comes with the
// first file, each file object as it is done.
void TerminalView::PutJsonFile(const std::string& object) {
  // The comma goes before each object but the first, since it is not known here whether another
  // file follows. The line is left open; JsonFilesEnd supplies its newline.
  PutLine((jsonFiles_++ ? ",\n" : "{\n  \"files\": [\n") + Indented(object, 4));
}

// The end of the files array and the unread folders, what both summaries
// begin with.
std::string TerminalView::JsonFilesEnd() const {
  // With no file reported the head was never written, so it comes here together with an empty
  // array. The tail may end in a comma because both summaries always append more keys.
  std::string tail = jsonFiles_ ? "\n  ],\n" : "{\n  \"files\": [],\n";
  if (!unread_.empty()) tail += Indented(UnreadJson(unread_), 2, "\"unread_folders\": ") + ",\n";
  if (!skipped_.empty()) tail += Indented(SkippedJson(skipped_), 2, "\"skipped\": ") + ",\n";
  return tail;
}

void TerminalView::PutJsonLine(const std::string& object) {
  PutLine(object + "\n");
}

void TerminalView::FileSkipped(const SkippedFile& skipped) {
  if (skipped.failure) allSucceeded_ = false;
  if (watching_ && output_ == Output::kJson) {
    json line;
    PutName(line, "skipped", skipped.path);
    line["reason"] = skipped.reason;
    return PutJsonLine(OneLine(line));
  }
  // A watch that runs for months keeps nothing per file.
  if (!watching_) skipped_.push_back(skipped);
  if (output_ == Output::kJson) return;
  ClearBar();
  PutLine(Escape(skipped.path) + ": skipped: " + Escape(skipped.reason) + "\n");
}

void TerminalView::Notice(const std::string& text) {
  ClearBar();
  platform::WriteText(err_, "ndstolvane-cli: " + Escape(text) + "\n");
  std::fflush(err_);
}

void TerminalView::BatchError(const std::string& text) {
  allSucceeded_ = false;
  // A watch's scripts read its lines: the batch that did not run is one.
  if (watching_ && output_ == Output::kJson) {
    json line;
    line["batch_error"] = text;
    PutJsonLine(OneLine(line));
  }
  ClearBar();
  platform::WriteText(err_, "ndstolvane-cli: error: " + Escape(text) + "\n");
  std::fflush(err_);
}

void TerminalView::FolderUnread(const SearchError& error) {
  allSucceeded_ = false;
  if (watching_ && output_ == Output::kJson) {
    json line;
    PutName(line, "unread_folder", error.folder);
    line["message"] = error.message;
    return PutJsonLine(OneLine(line));
  }
  if (!watching_) unread_.push_back(error);
  if (output_ == Output::kJson) return;
  ClearBar();
  PutLine(Escape(error.folder) + ": error: cannot read this folder: " + Escape(error.message) +
          "\n");
}

void TerminalView::Finish() {
  ClearBar();
  if (checksums_) return FinishChecksums();
  if (output_ == Output::kJson) {
    std::string tail = JsonFilesEnd();
    tail += "  \"trimmed\": " + std::to_string(trimmed_) + ",\n  \"total\": " +
            std::to_string(max_) + "\n}\n";
    PutLine(tail);
  } else {
    PutLine(restoring_ ? std::to_string(trimmed_) + " of " + std::to_string(max_) +
                             " ROM(s) restored.\n"
                       : SummaryText(trimmed_, max_) + "\n");
  }
}

void TerminalView::PassStarts() {
  done_ = 0;
}

void TerminalView::PutSummary(const std::string& kind, int trimmed, int total) {
  ClearBar();
  if (output_ == Output::kJson) {
    json line;
    line["summary"] = kind;
    line["trimmed"] = trimmed;
    line["total"] = total;
    return PutJsonLine(OneLine(line));
  }
  const std::string text =
      restoring_ ? std::to_string(trimmed) + " of " + std::to_string(total) + " ROM(s) restored."
                 : SummaryText(trimmed, total);
  PutLine((kind == "arrived" ? "Arrived while watching: " + text : text) + "\n");
}

void TerminalView::FirstPassDone() {
  PutSummary("existing", trimmed_, max_);
  trimmed_ = 0;
  reported_ = 0;
}

void TerminalView::Watching(const std::vector<std::string>& folders, bool subfolders) {
  std::string names;
  for (const std::string& folder : folders)
    names += (names.empty() ? "\"" : ", \"") + folder + "\"";
  const char* below = folders.size() == 1 ? " and its subfolders" : " and their subfolders";
  Notice("watching " + names + (subfolders ? below : "") +
         " for ROMs that arrive; SIGINT (Ctrl+C) or SIGTERM ends it");
}

void TerminalView::FolderGone(const std::string& folder) {
  allSucceeded_ = false;
  const std::string why = "the folder is gone: it is no longer watched";
  if (output_ == Output::kJson) {
    json line;
    PutName(line, "folder_gone", folder);
    line["message"] = why;
    return PutJsonLine(OneLine(line));
  }
  ClearBar();
  PutLine(Escape(folder) + ": error: " + why + "\n");
}

void TerminalView::FinishWatch() {
  PutSummary("arrived", trimmed_, reported_);
}

std::string TerminalView::FormatLine(int number, int count, const FileReport& report,
                                     bool restoring) {
  std::string line =
      "[" + std::to_string(number) + "/" + std::to_string(count) + "] " + Escape(report.source);
  if (!report.target.empty() && report.target != report.source)
    line += " -> " + Escape(report.target);
  line += ": ";
  if (report.kind == FileReport::Kind::kError) return line + "error: " + Escape(report.message);
  line += restoring && !report.alreadyThere ? RestoreText(report.result) : ReportResultText(report);
  if (!report.message.empty()) line += " (" + Escape(report.message) + ")";
  return line;
}

std::string TerminalView::FileJson(const FileReport& r, bool compact) {
  json f;
  PutName(f, "source", r.source);
  PutName(f, "target", r.target);
  // What the window shows and the rename reads; null without a banner.
  f["title"] = r.hasBanner ? json(r.title) : json(nullptr);
  if (r.kind == FileReport::Kind::kError) {
    f["result"] = "error";
  } else {
    f["result"] = r.alreadyThere                 ? "already-there"
                  : r.result == trOK             ? "ok"
                  : r.result == trAlreadyTrimmed ? "already-trimmed"
                                                 : "failed";
  }
  f["message"] = r.message.empty() ? json(nullptr) : json(r.message);
  f["size_before"] = r.sizeBefore < 0 ? json(nullptr) : json(r.sizeBefore);
  f["size_after"] = r.sizeAfter < 0 ? json(nullptr) : json(r.sizeAfter);
  if (r.lossless >= 0) f["lossless"] = r.lossless == 1;
  if (!r.datName.empty()) {
    f["dat_name"] = r.datName;
    PutName(f, "dat_file", r.datFile);
  }
  if (r.signatureCut) f["signature_cut"] = true;
  if (r.replaced) f["replaced"] = true;
  // Paths need not be valid UTF-8; replace what is not rather than fail.
  return compact ? OneLine(f) : f.dump(2, ' ', false, json::error_handler_t::replace);
}

namespace {

// An array of objects that each name a path and say something of it.
template <typename Item>
std::string PathListJson(const std::vector<Item>& items, const char* pathKey,
                         std::string Item::*path, const char* textKey, std::string Item::*text) {
  // Starts as an explicit array: a default json value is null, and an empty list would be dumped
  // as null instead of [].
  json list = json::array();
  for (const Item& item : items) {
    json f;
    PutName(f, pathKey, item.*path);
    f[textKey] = item.*text;
    list.push_back(std::move(f));
  }
  return list.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string TerminalView::UnreadJson(const std::vector<SearchError>& unread) {
  return PathListJson(unread, "folder", &SearchError::folder, "message", &SearchError::message);
}

std::string TerminalView::SkippedJson(const std::vector<SkippedFile>& skipped) {
  return PathListJson(skipped, "path", &SkippedFile::path, "reason", &SkippedFile::reason);
}

// Pads after every newline. This suits dump output, which has no trailing newline and writes
// newlines inside strings as \n, so only the layout is changed.
std::string TerminalView::Indented(const std::string& text, size_t by, const std::string& lead) {
  const std::string pad(by, ' ');
  std::string out = pad + lead;
  for (char c : text) {
    out += c;
    if (c == '\n') out += pad;
  }
  return out;
}

// Blanks over the bar rather than an escape code: every terminal and console
// understands them.
void TerminalView::ClearBar() {
  if (barWidth_ == 0) return;
  // The first return goes to the start of the bar, the blanks cover it, and the second leaves the
  // cursor where the next line should begin.
  platform::WriteText(err_, "\r" + std::string(barWidth_, ' ') + "\r");
  std::fflush(err_);
  barWidth_ = 0;
}

void TerminalView::DrawBar() {
  // The test of max_ also guards the division below.
  if (!progressBar_ || output_ == Output::kQuiet || max_ <= 0) return;
  // Ten times a second is enough for the eye; every file would cost more
  // than the trimming. A line printed in between takes the bar away until
  // its next turn.
  const auto now = std::chrono::steady_clock::now();
  // The final state is exempt from the time limit, so a full bar is not lost when the last files
  // finish quickly.
  if (progress_ < max_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  constexpr int kWidth = 30;
  // Rounds down: 7 of 20 gives 210 / 20 = 10 marks and 20 dashes. Progress past the maximum is
  // held at full width, or the count of dashes would go negative.
  const int filled = progress_ >= max_ ? kWidth : progress_ * kWidth / max_;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '-');
  const std::string text =
      "[" + bar + "] " + std::to_string(progress_) + "/" + std::to_string(max_);
  platform::WriteText(err_, "\r" + text);
  std::fflush(err_);
  // Keeps the widest text since the last clearing, because a shorter one drawn over it leaves its
  // end on the screen for ClearBar to blank.
  barWidth_ = std::max(barWidth_, text.size());
}

void TerminalView::ChecksumsStart(int count, int dats) {
  checksums_ = true;
  dats_ = dats;
  SetGaugeMax(count);
  SetGaugeProgress(0);
}

void TerminalView::ChecksumDone(const ChecksumReport& report) {
  ++done_;
  const bool read = report.error.empty();
  if (read)
    ++checked_;
  else
    allSucceeded_ = false;
  if (report.datMatched) ++datMatched_;
  if (output_ == Output::kJson) {
    PutJsonFile(ChecksumJson(report));
  } else if (output_ != Output::kQuiet || !read || (report.datChecked && !report.datMatched)) {
    ClearBar();
    PutLine(ChecksumLine(done_, max_, report, dats_ > 1) + "\n");
  }
  SetGaugeProgress(done_);
}

void TerminalView::FinishChecksums() {
  if (output_ == Output::kJson) {
    std::string tail = JsonFilesEnd();
    if (dats_ > 0) tail += "  \"dat_matched\": " + std::to_string(datMatched_) + ",\n";
    tail += "  \"checked\": " + std::to_string(checked_) + ",\n  \"total\": " +
            std::to_string(max_) + "\n}\n";
    PutLine(tail);
  } else {
    std::string summary = std::to_string(checked_) + " of " + std::to_string(max_) + " ROM(s) read";
    if (dats_ > 0)
      summary += ", " + std::to_string(datMatched_) +
                 (dats_ > 1 ? " found in the DATs" : " found in the DAT");
    PutLine(summary + ".\n");
  }
}

std::string TerminalView::ChecksumLine(int number, int count, const ChecksumReport& report,
                                       bool nameDat) {
  std::string line = "[" + std::to_string(number) + "/" + std::to_string(count) + "] " +
                     Escape(report.source) + ": ";
  if (!report.error.empty()) return line + "error: " + Escape(report.error);
  const auto digests = [](const platform::TDigestSet& d) {
    return "crc32 " + d.crc32 + " md5 " + d.md5 + " sha1 " + d.sha1;
  };
  line += report.hasRestored ? "restored " + digests(report.restored)
                             : "restored: none (" + Escape(report.restoredReason) + ")";
  line += "; as is " + digests(report.asIs);
  if (!report.headerChecksumMatches) line += "; the header checksum does not match";
  if (report.datChecked && report.datMatched && nameDat)
    line += "; DAT " + Escape(report.datFile) + ": " + Escape(report.datMatch);
  else if (report.datChecked)
    line += "; DAT: " + (report.datMatched ? Escape(report.datMatch) : std::string("no match"));
  return line;
}

std::string TerminalView::ChecksumJson(const ChecksumReport& r) {
  const auto digests = [](int64_t size, const platform::TDigestSet& d) {
    json object;
    object["size"] = size;
    object["crc32"] = d.crc32;
    object["md5"] = d.md5;
    object["sha1"] = d.sha1;
    return object;
  };
  json f;
  PutName(f, "source", r.source);
  const bool read = r.error.empty();
  f["error"] = read ? json(nullptr) : json(r.error);
  f["restored"] = r.hasRestored ? digests(r.restoredSize, r.restored) : json(nullptr);
  f["restored_reason"] = !read || r.hasRestored ? json(nullptr) : json(r.restoredReason);
  f["as_is"] = read ? digests(r.size, r.asIs) : json(nullptr);
  f["header_checksum_ok"] = read ? json(r.headerChecksumMatches) : json(nullptr);
  f["dat_match"] = r.datMatched ? json(r.datMatch) : json(nullptr);
  // Beside the game's name, which stays what it was: the DAT it is from.
  PutName(f, "dat_file", r.datMatched ? r.datFile : std::string());
  return f.dump(2, ' ', false, json::error_handler_t::replace);
}
