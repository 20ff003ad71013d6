#pragma once
// One photo of the turntable sequence: its source file, a colour copy reduced
// to the work scale, a lightened grey copy for the overlay, and its alignment.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap24.h"
#include "common/Bitmap8.h"
#include "editor/items/PhotoState.h"

namespace kav {


// A photo decoded at a work scale, not yet rotated. Made on any thread; an item
// takes it over on the thread that owns the item.
struct TDecodedPhoto {
  Bitmap24 display;
  Bitmap8 mono;       // grey, already lightened
  std::string error{};  // why the bitmaps are empty, in the imaging library's words
  // A photo measured, not decoded (an export decodes what it needs itself):
  // its size at work scale, the bitmaps empty.
  int measuredWidth = 0, measuredHeight = 0;
};

// The overlay's rule at one density, for every pair of photo grey s and
// overlay grey t: where neither is black, t darkens by round(|s − t| × density).
class TOverlayRule {
 public:
  explicit TOverlayRule(double factor);
  double Factor() const { return factor_; }
  uint8_t Apply(uint8_t s, uint8_t t) const { return table_[static_cast<size_t>(s) << 8 | t]; }
  const uint8_t* Data() const { return table_.data(); }

 private:
  double factor_;
  std::vector<uint8_t> table_;
};

// A photo's pictures, and a view of its state: the state is the collection's
// entry for the photo once the item is in one, the item's own before that.
class TLayerItemObject {
 public:
  explicit TLayerItemObject(TPhotoState state = {}) : own_(std::move(state)) {}
  TLayerItemObject(const TLayerItemObject&) = delete;
  TLayerItemObject& operator=(const TLayerItemObject&) = delete;

  // Decodes the photo reduced to round(size × workScale). nullopt when no file
  // exists at the path; a file that cannot be decoded gives empty bitmaps and
  // the reason.
  static std::optional<TDecodedPhoto> DecodePhoto(const std::filesystem::path& path, double workScale);
  // The same photo's size alone, from its header: what an export needs of it.
  static std::optional<TDecodedPhoto> MeasurePhoto(const std::filesystem::path& path, double workScale);
  // Grey value c becomes c + 80 below 176 and 255 from there on.
  static void Lighten(Bitmap8& grey);

  const TPhotoState& State() const { return *state_; }
  // Where the item's state lives from now on: the collection's entry, which
  // the collection keeps filled; null gives the item its own again.
  void BindState(TPhotoState* state);

  const std::string& Name() const { return state_->name; }
  void SetName(const std::string& name) { state_->name = name; }
  int32_t Index() const { return index_; }
  void SetIndex(int32_t index) { index_ = index < 0 ? -1 : index; }
  bool Active() const { return active_; }
  // Changes the flag only while the source file exists.
  void SetActive(bool active);
  bool MonoTarget() const { return monoTarget_; }
  void SetMonoTarget(bool on) { monoTarget_ = on; }
  TPoint Offset() const { return state_->offset; }
  // Placed by whole pixels (a drag, the arrow keys): no fraction stays.
  void SetOffset(TPoint offset) { state_->offset = offset, state_->fractionX = state_->fractionY = 0; }
  void SetExactOffset(double x, double y) { state_->SetExact(x, y); }
  int32_t Rotation() const { return rotation_; }
  void SetRotation(int32_t angle);
  double WorkScale() const { return workScale_; }
  void SetWorkScale(double scale);

  const Bitmap24* DisplayBitmap() const { return display_.get(); }
  // The picture's size in the work area, turned with the project: the work
  // bitmap's, or the measured size of a photo that was not decoded; 0 when unreadable.
  int PictureWidth() const;
  int PictureHeight() const;
  bool Readable() const { return PictureWidth() > 0 && PictureHeight() > 0; }
  // Why the photo could not be decoded; empty when it was.
  const std::string& LoadError() const { return loadError_; }
  const Bitmap8* MonoBitmap() const { return mono_.get(); }
  const std::string& FileName() const { return state_->path; }

  void LoadFromFile(const std::filesystem::path& path);
  // The second half of a load whose decoding ran elsewhere (at this item's WorkScale).
  void AcceptDecoded(const std::filesystem::path& path, std::optional<TDecodedPhoto> photo);

  void DrawTo(Bitmap24& target) const;
  // The overlay's rule applied to a grey target, this photo at its offset.
  void DarkenInto(Bitmap8& target, const TOverlayRule& rule) const;
  void DarkenInto(Bitmap8& target, double factor) const { DarkenInto(target, TOverlayRule(factor)); }
  // The same difference, from the target's red: blue and green darken by it, red lightens.
  void TintInto(Bitmap24& target, double factor) const;

 private:
  void RotateBy(int32_t angle);

  TPhotoState own_;
  TPhotoState* state_ = &own_;
  int32_t index_ = -1;
  bool active_ = false;
  std::unique_ptr<Bitmap24> display_;
  std::unique_ptr<Bitmap8> mono_;
  int measuredWidth_ = 0, measuredHeight_ = 0;
  std::string loadError_;
  bool monoTarget_ = true;
  int32_t rotation_ = 0;
  double workScale_ = 0.3;
};

}  // namespace kav
