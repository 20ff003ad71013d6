#pragma once
// INI text files: the project files and the settings file.
//
// Reading: section and key names match without regard to ASCII letter case,
// values are trimmed, the first of duplicate sections or keys wins. A file that
// starts with a UTF-8 byte order mark is UTF-8, any other is code page 932.
// Writing: sections and keys in the order the caller first wrote them, CR LF
// line ends, code page 932 when every character fits and UTF-8 with a byte
// order mark otherwise, replaced atomically. A value holding CR or LF is
// refused: the file is not written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kav {

class TIniFile {
 public:
  static constexpr size_t MaxValueChars = 2047;

  TIniFile() = default;

  // Parses INI text given as UTF-8.
  static TIniFile FromText(std::string_view utf8);
  // Reads and decodes a file. A missing or unreadable file gives false with `error`.
  bool LoadFromFile(const std::filesystem::path& path, std::string& error);
  bool SaveToFile(const std::filesystem::path& path, std::string& error) const;
  // The file's text as UTF-8 with CR LF line ends.
  std::string ToText() const;
  // The bytes SaveToFile writes: code page 932 when every character fits, else UTF-8 with its mark.
  std::string ToFileBytes() const;

  bool SectionExists(std::string_view section) const;
  size_t SectionCount() const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void EraseSection(std::string_view section);
  void Clear() {
    sections_.clear();
    index_.clear();
  }

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Entry* Find(std::string_view section, std::string_view key) const;
  const Section* FindSection(std::string_view section) const;
  Section& SectionFor(std::string_view section);
  void Reindex();

  std::vector<Section> sections_;
  // Section names folded to lower case, to their place: a lookup is one step
  // however many sections a file has.
  std::unordered_map<std::string, size_t> index_;
};

// The integer reading rule: optional sign and decimal digits; `$` or (longer
// than two characters) `0x`/`0X` introduce hexadecimal. Anything else, an empty
// text or a value outside 32 bits gives false.
bool ParseIniInteger(std::string_view text, int32_t& out);
// The number reading rule: decimal with a full stop and an optional exponent.
bool ParseIniFloat(std::string_view text, double& out);
// The number writer: general format with at most 15 significant digits.
std::string FormatIniFloat(double value);

std::string_view TrimBlanks(std::string_view text);

}  // namespace kav
