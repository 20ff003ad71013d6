/*
 * Turns text between UTF-8 and code page 932 through iconv, and gives nullopt rather than an
 * altered text. Both directions share one conversion loop; the way to code page 932 checks its
 * input first, then converts the result back and compares. The remaining functions are plain byte
 * loops that keep no state between calls.
 */
#include "common/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace kav {

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // A first guess that can be too small: 100 half-width katakana are 100 bytes in code page 932
  // but 300 in UTF-8, against 216 here. iconv then stops with E2BIG and the loop doubles the
  // buffer.
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  bool ok = true;
  while (srcLeft > 0) {
    // Taken anew from used on each pass, since a resize can move the buffer; src and srcLeft keep
    // their place, so nothing is converted twice.
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) {
      // iconv counts irreversible conversions; any of them would alter the text.
      if (r > 0) ok = false;
      break;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    ok = false;  // EILSEQ or EINVAL: unencodable character or broken input
    break;
  }
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  auto encoded = Convert("CP932", "UTF-8", utf8);
  // Some characters (¥, 〜, −, —, ‖, ¬, ¢, £) map many-to-one without an error:
  // only a text that decodes back to itself has a code page 932 form.
  if (!encoded) return std::nullopt;
  auto back = Convert("UTF-8", "CP932", *encoded);
  if (!back || *back != utf8) return std::nullopt;
  return encoded;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932); }

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len;
    unsigned int cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point for each length, indexed by len: C0 80 gives cp 0, below 0x80, and is
    // refused as an overlong form. Surrogates are refused too.
    static const unsigned int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string FoldFullWidthDigits(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // U+FF0B "＋", U+FF0D "－" and U+FF10..U+FF19 "０".."９" are EF BC 8B / 8D / 90..99.
    if (i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xEF &&
        static_cast<unsigned char>(utf8[i + 1]) == 0xBC) {
      const auto c = static_cast<unsigned char>(utf8[i + 2]);
      if (c >= 0x90 && c <= 0x99) {
        out += static_cast<char>('0' + (c - 0x90));
        // With the loop's own step this passes all three bytes: EF BC 95 becomes 5.
        i += 2;
        continue;
      }
      if (c == 0x8B || c == 0x8D) {
        out += c == 0x8B ? '+' : '-';
        i += 2;
        continue;
      }
    }
    out += utf8[i];
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    // n bytes give n + 1 digits and the rest is padding: the single byte 4D makes v 4D0000, digits
    // 19 and 16, so TQ==.
    for (size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

}  // namespace kav
