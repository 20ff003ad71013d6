#pragma once
// The mobile template movie: a phone-screen layout with the instance
// `loadRect_mc` where the turntable plays. Plain tags that early mobile players
// understand: solid-filled shapes, one sprite, no scripts, no compression.
#include <cstdint>
#include <string>
#include <vector>

namespace kav {

constexpr int MobileTemplateWidth = 240, MobileTemplateHeight = 320;  // pixels
constexpr const char* MobileInstanceName = "loadRect_mc";
// The placeholder's area on the stage, in pixels.
struct TMobileArea {
  int x, y, width, height;
};
constexpr TMobileArea MobileTurntableArea{8, 52, 224, 224};

std::vector<uint8_t> MakeMobileTemplate();

}  // namespace kav
