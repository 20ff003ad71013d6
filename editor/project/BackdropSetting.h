#pragma once
// What the exports do to the backdrop behind the product: keep it as shot, or
// make it one colour (white, or any other) or transparent in every frame,
// the object's shadow kept, softened or removed; and whether the light is evened out across
// the series so the spin does not flicker. Saved in the project; the command
// line may override it for one export.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kav {

struct TBackdropSetting {
  enum class Mode { Keep, Colour, Transparent };
  enum class Shadow { Keep, Soften, Remove };
  Mode mode = Mode::Keep;
  uint8_t red = 255, green = 255, blue = 255;  // the colour, with Colour
  Shadow shadow = Shadow::Keep;
  bool evenLight = false;
  // A photo of the empty backdrop (same camera and light) to key against; none when empty.
  std::string reference;
  bool operator==(const TBackdropSetting&) const = default;

  // Whether an export changes its frames for it.
  bool ChangesFrames() const { return mode != Mode::Keep || evenLight; }
};

// "keep", "white", "transparent" or "#RRGGBB" (either case), as the file and the command line write it.
std::string BackdropModeText(const TBackdropSetting& setting);
// Sets the mode (and colour) of `setting` from such a text; false for anything else.
bool ParseBackdropMode(std::string_view text, TBackdropSetting& setting);
const char* ShadowText(TBackdropSetting::Shadow shadow);
std::optional<TBackdropSetting::Shadow> ParseShadow(std::string_view text);

}  // namespace kav
