/*
 * Loads a photo at the work scale as a colour picture and a lightened grey one, keeps both turned
 * to the layer's angle, and draws or blends them into a target at Offset(). Decoding is static and
 * touches no item, and AcceptDecoded then installs the result, so the two steps can be run apart.
 * DrawTo copies the colour picture, while DarkenInto and TintInto work from the grey one. If only
 * a size was measured, the measured width and height stand in for the picture.
 */
#include "editor/items/LayerItemObject.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "common/ImageKit7.h"
#include "common/Rounding.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

bool FileExists(const std::string& path) {
  // With the error code, a path that cannot be examined counts as missing instead of throwing.
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// The angle is in hundredths of a degree, 36000 being a full turn.
Bitmap24 Rotated(const Bitmap24& bitmap, int32_t angle) {
  return IKBitmapFromDib(IKRotation(IKDibFromBitmap(bitmap), angle));
}

// round(d × factor) for every difference d of two channel values.
std::array<uint8_t, 256> StrengthTable(double factor) {
  // The clamp matters for factors above 1: with 1.5 a difference of 200 gives 300, stored as 255.
  std::array<uint8_t, 256> table{};
  for (int d = 0; d < 256; ++d)
    table[static_cast<size_t>(d)] = static_cast<uint8_t>(std::clamp(RoundHalfEven<long>(d * factor), 0L, 255L));
  return table;
}

// Stops at zero: 10 minus 30 gives 0, where plain byte arithmetic would wrap to 236.
uint8_t Minus(uint8_t v, uint8_t h) { return v > h ? static_cast<uint8_t>(v - h) : 0; }

}  // namespace

// Has three outcomes: nothing when the file does not exist, a photo with only an error when its
// type cannot be read, and otherwise the scaled size without pixels.
std::optional<TDecodedPhoto> TLayerItemObject::MeasurePhoto(const fs::path& path, double workScale) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  TDecodedPhoto photo;
  ImageFileInfo info;
  if (!IKFileType(path, info)) {
    photo.error = IKLastError().empty() ? "not a picture this program can read" : IKLastError();
    return photo;
  }
  // Upright, as the camera shows it: the work area, alignment and exports all see this picture.
  photo.measuredWidth = RoundHalfEven(info.UprightWidth() * static_cast<long double>(workScale));
  photo.measuredHeight = RoundHalfEven(info.UprightHeight() * static_cast<long double>(workScale));
  return photo;
}

std::optional<TDecodedPhoto> TLayerItemObject::DecodePhoto(const fs::path& path, double workScale) {
  std::optional<TDecodedPhoto> measured = MeasurePhoto(path, workScale);
  // Passes on a missing file and a measuring error unchanged, and avoids loading at a width of
  // zero.
  if (!measured || measured->measuredWidth <= 0) return measured;
  TDecodedPhoto photo;
  auto failed = [&photo] {
    photo.error = IKLastError().empty() ? "not a picture this program can read" : IKLastError();
    return photo;
  };
  const int w = measured->measuredWidth, h = measured->measuredHeight;
  IKImage reduced = IKFileLoadScaled(path, w, h);
  if (reduced.Empty()) return failed();
  photo.display = IKBitmapFromDib(reduced);
  // Made from the same reduced image as the display picture, so both have the same size.
  photo.mono = Bitmap8(IKBitmapFromDib(IKSetGray(reduced)));
  Lighten(photo.mono);
  return photo;
}

void TLayerItemObject::Lighten(Bitmap8& grey) {
  uint8_t* p = grey.Data();
  const size_t n = grey.Size();
  // 0 becomes 80, 100 becomes 180, and everything from 175 up becomes 255. The result is at least
  // 80, so the value 0 that the blending methods skip does not come from this step.
  for (size_t i = 0; i < n; ++i) p[i] = p[i] < 176 ? static_cast<uint8_t>(p[i] + 80) : 255;
}

// Null returns the item to its own state. The item keeps the bare pointer, so a bound state must
// stay alive until another is bound.
void TLayerItemObject::BindState(TPhotoState* state) {
  state_ = state ? state : &own_;
}

// While the photo's file is missing, the flag can be neither set nor cleared.
void TLayerItemObject::SetActive(bool active) {
  if (FileExists(state_->path)) active_ = active;
}

void TLayerItemObject::SetRotation(int32_t angle) {
  // The pictures are already turned by rotation_, so only the difference is applied: from 9000 to
  // 12000 they turn by 3000.
  RotateBy(angle - rotation_);
  rotation_ = angle;
}

void TLayerItemObject::SetWorkScale(double scale) {
  // A scale outside (0, 1] is ignored. A new one takes effect at the next load; pictures already
  // held are not resized.
  if (scale > 0 && scale <= 1.0) workScale_ = scale;
}

void TLayerItemObject::LoadFromFile(const fs::path& path) { AcceptDecoded(path, DecodePhoto(path, workScale_)); }

// An empty photo, meaning a missing file, keeps the present picture and path. One that carries an
// error is installed like any other, so the path and loadError_ then describe the file that
// failed.
void TLayerItemObject::AcceptDecoded(const fs::path& path, std::optional<TDecodedPhoto> photo) {
  if (!photo) return;
  state_->path = path.string();
  loadError_ = std::move(photo->error);
  display_ = std::make_unique<Bitmap24>(std::move(photo->display));
  mono_ = std::make_unique<Bitmap8>(std::move(photo->mono));
  measuredWidth_ = photo->measuredWidth;
  measuredHeight_ = photo->measuredHeight;
  // Decoded pictures arrive unturned, so the layer's whole angle is applied here.
  RotateBy(rotation_);
}

int TLayerItemObject::PictureWidth() const {
  return display_ && !display_->Empty() ? display_->Width() : measuredWidth_;
}

int TLayerItemObject::PictureHeight() const {
  return display_ && !display_->Empty() ? display_->Height() : measuredHeight_;
}

// Adding 18000 before the second remainder makes negative angles work: -9000 and 27000 both come
// out as 9000 and swap the sides, while 18000 comes out as 0 and does not.
void TLayerItemObject::RotateBy(int32_t angle) {
  if (angle % 36000 == 0) return;  // a whole turn changes nothing
  // A measured photo turns by quarters only (its loader measures no other turn).
  if (((angle % 18000) + 18000) % 18000 == 9000) std::swap(measuredWidth_, measuredHeight_);
  if (!display_) return;
  *display_ = Rotated(*display_, angle);
  if (mono_) *mono_ = Bitmap8(Rotated(mono_->ToBitmap24(), angle));
}

void TLayerItemObject::DrawTo(Bitmap24& target) const {
  if (display_) target.Draw(*display_, Offset().x, Offset().y);
}

// Computes every pair of photo value sv and target value tv in advance. With factor 0.5, sv 100
// and tv 200 differ by 100, so h is 50 and entry 100 * 256 + 200 = 25800 holds 150. A zero on
// either side leaves the target value as it is.
TOverlayRule::TOverlayRule(double factor) : factor_(factor), table_(256 * 256) {
  const auto strength = StrengthTable(factor);
  for (int sv = 0; sv < 256; ++sv)
    for (int tv = 0; tv < 256; ++tv) {
      const int h = strength[static_cast<size_t>(std::abs(sv - tv))];
      table_[static_cast<size_t>(sv << 8 | tv)] = static_cast<uint8_t>(sv == 0 || tv == 0 ? tv : std::max(0, tv - h));
    }
}

void TLayerItemObject::DarkenInto(Bitmap8& target, const TOverlayRule& rule) const {
  if (!mono_ || mono_->Empty()) return;
  const TPoint o = Offset();
  // Clips to the part both pictures share. A photo 100 wide at x = -10 over a target 60 wide
  // covers columns 0 to 59 and is read from its column 10. Without overlap the loops below do
  // nothing.
  const int x0 = std::max(0, o.x), x1 = std::min(target.Width(), o.x + mono_->Width());
  const int y0 = std::max(0, o.y), y1 = std::min(target.Height(), o.y + mono_->Height());
  // One load from the rule per pixel over contiguous grey rows, no branch.
  const uint8_t* table = rule.Data();
  for (int ty = y0; ty < y1; ++ty) {
    const uint8_t* s = mono_->Row(ty - o.y) + (x0 - o.x);
    uint8_t* t = target.Row(ty) + x0;
    const int n = x1 - x0;
    for (int i = 0; i < n; ++i) t[i] = table[static_cast<size_t>(s[i]) << 8 | t[i]];
  }
}

// Shifts colour towards the third byte by the strength of the difference. With factor 0.5, a grey
// value of 180 over a pixel of 200, 200, 200 gives h = 10 and the bytes 190, 190, 210.
void TLayerItemObject::TintInto(Bitmap24& target, double factor) const {
  if (!mono_ || mono_->Empty()) return;
  const auto strength = StrengthTable(factor);
  const TPoint o = Offset();
  const int x0 = std::max(0, o.x), x1 = std::min(target.Width(), o.x + mono_->Width());
  const int y0 = std::max(0, o.y), y1 = std::min(target.Height(), o.y + mono_->Height());
  for (int ty = y0; ty < y1; ++ty) {
    const uint8_t* s = mono_->Row(ty - o.y) + (x0 - o.x);
    uint8_t* t = target.Row(ty) + static_cast<size_t>(x0) * 3;
    for (int i = 0; i < x1 - x0; ++i, t += 3) {
      const uint8_t sr = s[i], tr = t[2];
      // The same exception as in TOverlayRule: a zero on either side leaves the pixel alone.
      if (sr == 0 || tr == 0) continue;
      const uint8_t h = strength[static_cast<size_t>(std::abs(sr - tr))];
      t[0] = Minus(t[0], h);
      t[1] = Minus(t[1], h);
      t[2] = static_cast<uint8_t>(std::min(255, t[2] + h));
    }
  }
}

}  // namespace kav
