/*
 * Parses INI text into an ordered list of sections, answers typed reads from it and writes it back
 * as text. A hash from folded section name to list position finds a section, so list and hash must
 * change together. Loading decodes the bytes and FromText builds a fresh object from them; saving
 * goes from ToText through ToFileBytes to an atomic write. Values are held as strings, so numbers
 * are parsed at each read and formatted at each write.
 */
#include "common/IniFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/AtomicFile.h"
#include "common/TextCodec.h"

namespace kav {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Has to fold the same letters as FoldCase, since EraseSection matches by this and FindSection by
// the folded key.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Cuts a UTF-8 text to at most `chars` characters without splitting one.
std::string CutToChars(std::string_view text, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted. Three kana
    // of 3 bytes each, cut to 2 characters, end at byte 6.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == chars) return std::string(text.substr(0, i));
      ++count;
    }
  }
  return std::string(text);
}

bool HexValue(char c, unsigned& v) {
  if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
  else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
  else return false;
  return true;
}

}  // namespace

// Drops control characters as well as spaces. The unsigned cast keeps UTF-8 bytes from 0x80 up,
// negative where char is signed, from counting as blanks. The result points into the caller's
// text.
std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

bool ParseIniInteger(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    i += 1;
  } else if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  if (hex) {
    // Hexadecimal takes up to 32 bits, read as a signed 32-bit value ($FFFFFFFF is -1).
    uint64_t v = 0;
    for (; i < text.size(); ++i) {
      unsigned d;
      if (!HexValue(text[i], d)) return false;
      v = v * 16 + d;
      // Checked after each digit, so v cannot wrap however long the text is.
      if (v > 0xFFFFFFFFull) return false;
    }
    auto u = static_cast<uint32_t>(v);
    int32_t s = static_cast<int32_t>(u);
    // Negating as unsigned wraps instead of overflowing: -$1 gives -1 and -$80000000 gives
    // -2147483648.
    out = negative ? static_cast<int32_t>(0u - u) : s;
    return true;
  }
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound is one past INT32_MAX so that -2147483648 gets through; the range check below
    // refuses the positive one.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool ParseIniFloat(std::string_view text, double& out) {
  size_t i = 0;
  std::string_view t = text;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  std::string_view body = t;
  // from_chars takes a leading minus but no plus.
  if (body[0] == '+') body.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Lets printf round to 15 digits, then lays them out by the exponent: 1234.5 prints as
// 1.23450000000000e+03, leaving digits 12345 and exponent 3, so four digits go before the point.
// Zero, infinities and NaN give 0.
std::string FormatIniFloat(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // 15 significant digits: d.dddddddddddddde±XX
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string s(buf);
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t ePos = s.find('e');
  int exponent = std::stoi(s.substr(ePos + 1));
  std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result;
  // 1e15 becomes 1E15 and 0.0000015 becomes 1.5E-6, while 0.00001 is still written plainly.
  if (exponent < -5 || exponent >= 15) {
    result = digits.substr(0, 1);
    if (digits.size() > 1) result += "." + digits.substr(1);
    result += "E" + std::to_string(exponent);
  } else if (exponent >= 0) {
    std::string intPart = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
    // Zeros stripped above come back here: 100 has digits 1 and exponent 2, so two zeros are
    // added.
    intPart.append(static_cast<size_t>(exponent) + 1 - intPart.size(), '0');
    std::string frac = digits.size() > static_cast<size_t>(exponent) + 1 ? digits.substr(exponent + 1) : "";
    result = intPart + (frac.empty() ? "" : "." + frac);
  } else {
    result = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return negative ? "-" + result : result;
}

// Comment lines are not stored, so loading a file and saving it again loses them.
TIniFile TIniFile::FromText(std::string_view text) {
  TIniFile ini;
  Section* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      std::string_view name = TrimBlanks(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      // A repeated section is ignored: the first one wins.
      current = nullptr;
      // The index takes the position the section is about to get. On a repeat, current stays null
      // and the keys below are dropped too. The pointer is taken after push_back, which may move
      // the sections.
      if (ini.index_.try_emplace(FoldCase(name), ini.sections_.size()).second) {
        ini.sections_.push_back({std::string(name), {}});
        current = &ini.sections_.back();
      }
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    // Only the first = splits: a=b=c gives key a and value b=c.
    std::string_view key = TrimBlanks(line.substr(0, eq));
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    bool seen = false;
    for (auto& e : current->entries)
      if (EqualsNoCase(e.key, key)) seen = true;
    if (!seen) current->entries.push_back({std::string(key), std::string(value)});
  }
  return ini;
}

bool TIniFile::LoadFromFile(const std::filesystem::path& path, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  std::string text;
  // Without a mark, code page 932 is tried before UTF-8, so bytes valid in both are read as 932.
  // The object keeps its old contents when reading or decoding fails.
  if (bytes.starts_with(Utf8Bom)) {
    text = bytes.substr(Utf8Bom.size());
  } else if (auto decoded = Cp932ToUtf8(bytes)) {
    text = std::move(*decoded);
  } else if (IsValidUtf8(bytes)) {
    text = std::move(bytes);  // UTF-8 written by another tool without a mark
  } else {
    error = "cannot decode " + path.string();
    return false;
  }
  *this = FromText(text);
  return true;
}

std::string TIniFile::ToText() const {
  std::string out;
  for (const auto& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const auto& e : s.entries) out += e.key + "=" + e.value + "\r\n";
  }
  return out;
}

// Checks everything before writing. A = in a key would move the split on reading: key a=b with
// value c would return as key a with value b=c.
bool TIniFile::SaveToFile(const std::filesystem::path& path, std::string& error) const {
  // A line break inside a value would start a line of its own when read back.
  for (const auto& s : sections_)
    for (const auto& e : s.entries)
      if (e.value.find_first_of("\r\n") != std::string::npos || e.key.find_first_of("\r\n=") != std::string::npos ||
          s.name.find_first_of("\r\n]") != std::string::npos) {
        error = "a value of [" + s.name + "] " + e.key + " holds a line break";
        return false;
      }
  return WriteFileAtomic(path, ToFileBytes(), error);
}

// One character outside code page 932 turns the whole text to UTF-8. The mark is then needed,
// because LoadFromFile would otherwise try code page 932 first.
std::string TIniFile::ToFileBytes() const {
  std::string text = ToText();
  if (auto encoded = Utf8ToCp932(text)) return std::move(*encoded);
  return std::string(Utf8Bom) + text;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view section) const {
  const auto it = index_.find(FoldCase(section));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const TIniFile::Entry* TIniFile::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const auto& e : s->entries)
    if (EqualsNoCase(e.key, key)) return &e;
  return nullptr;
}

// Finds or appends. The index entry already names the new last position, so the push_back must
// follow it. The reference lasts until another section is added or erased.
TIniFile::Section& TIniFile::SectionFor(std::string_view section) {
  const auto [it, added] = index_.try_emplace(FoldCase(section), sections_.size());
  if (added) sections_.push_back({std::string(section), {}});
  return sections_[it->second];
}

// Sections behind an erased one move down, so the stored positions are rebuilt.
void TIniFile::Reindex() {
  index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) index_.try_emplace(FoldCase(sections_[i].name), i);
}

size_t TIniFile::SectionCount() const { return sections_.size(); }

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Entry* e = Find(section, key);
  // The default is cut like a stored value; the stored value itself stays whole and is saved
  // whole.
  return CutToChars(e ? std::string_view(e->value) : def, MaxValueChars);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  const Entry* e = Find(section, key);
  int32_t v;
  // v is read only after a successful parse; missing and malformed values both give the default.
  return e && ParseIniInteger(e->value, v) ? v : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const Entry* e = Find(section, key);
  double v;
  return e && ParseIniFloat(e->value, v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // A nonzero integer is true; a word such as true is no integer and gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// An existing key keeps its place and spelling. The value is stored untrimmed, but blanks at its
// ends are lost when the text is parsed again.
void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = SectionFor(section);
  for (auto& e : s.entries) {
    if (EqualsNoCase(e.key, key)) {
      e.value = std::string(value);
      return;
    }
  }
  s.entries.push_back({std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatIniFloat(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
  std::erase_if(sections_, [&](const Section& s) { return EqualsNoCase(s.name, section); });
  Reindex();
}

}  // namespace kav
