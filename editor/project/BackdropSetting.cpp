/*
 * Converts the mode, colour and shadow of a backdrop setting to short text and back. Writers and
 * parsers form pairs, so a word or colour added to one side needs the same change on the other.
 * Parsers match lower-case words exactly and report anything else through their return value,
 * leaving the fallback to the caller.
 */
#include "editor/project/BackdropSetting.h"

#include <cstdio>

namespace kav {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string BackdropModeText(const TBackdropSetting& s) {
  if (s.mode == TBackdropSetting::Mode::Keep) return "keep";
  if (s.mode == TBackdropSetting::Mode::Transparent) return "transparent";
  if (s.red == 255 && s.green == 255 && s.blue == 255) return "white";
  // Six hex digits, the # and the closing null fill it exactly, since a uint8_t channel never
  // needs more than two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", s.red, s.green, s.blue);
  return text;
}

bool ParseBackdropMode(std::string_view text, TBackdropSetting& s) {
  if (text == "keep") {
    s.mode = TBackdropSetting::Mode::Keep;
    return true;
  }
  if (text == "transparent") {
    s.mode = TBackdropSetting::Mode::Transparent;
    return true;
  }
  if (text == "white") {
    s.mode = TBackdropSetting::Mode::Colour;
    s.red = s.green = s.blue = 255;
    return true;
  }
  if (text.size() != 7 || text[0] != '#') return false;
  int v[6];
  // All six digits are checked before s is written, so a refused text leaves the setting as it
  // was.
  for (int i = 0; i < 6; ++i)
    if ((v[i] = HexDigit(text[static_cast<size_t>(i) + 1])) < 0) return false;
  s.mode = TBackdropSetting::Mode::Colour;
  // For "#1A80FF" v holds 1, 10, 8, 0, 15, 15, which gives 26, 128 and 255.
  s.red = static_cast<uint8_t>(v[0] * 16 + v[1]);
  s.green = static_cast<uint8_t>(v[2] * 16 + v[3]);
  s.blue = static_cast<uint8_t>(v[4] * 16 + v[5]);
  return true;
}

const char* ShadowText(TBackdropSetting::Shadow shadow) {
  switch (shadow) {
    case TBackdropSetting::Shadow::Soften: return "soften";
    case TBackdropSetting::Shadow::Remove: return "remove";
    case TBackdropSetting::Shadow::Keep: break;
  }
  return "keep";
}

std::optional<TBackdropSetting::Shadow> ParseShadow(std::string_view text) {
  if (text == "keep") return TBackdropSetting::Shadow::Keep;
  if (text == "soften") return TBackdropSetting::Shadow::Soften;
  if (text == "remove") return TBackdropSetting::Shadow::Remove;
  return std::nullopt;
}

}  // namespace kav
