/*
 * Keeps the photos' picture objects and their entries in the project's series as two parallel
 * vectors, and paints the work area from them. Adding, removing or reordering a photo changes both
 * vectors alike, then Bind renumbers the items and refreshes their state pointers. Changed then
 * updates the neighbour ticks, recomposes the grey overlay if auto-compose is on, and tells the
 * subscribers. Render composes nothing itself: it blends the active photo with the overlay left by
 * the last ComposeMonoOverlay, or hands over to RenderCompare. Both drawing and composing wait
 * until SetDrawTarget has been called.
 */
#include "editor/items/LayerManagement.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/ImageKit7.h"
#include "common/Rounding.h"

namespace kav {

// The target is borrowed, not owned, and is resized by FitBuffers. Until this is called, Delete
// and Clear do nothing either.
void TLayerManagement::SetDrawTarget(Bitmap24* target) {
  drawTarget_ = target;
  ready_ = true;
}

TLayerItemObject* TLayerManagement::GetItem(int position) const {
  if (position < 0 || position >= Count()) return nullptr;
  return items_[static_cast<size_t>(position)].get();
}

// Searches from the back, so the last of several items with the same name wins.
TLayerItemObject* TLayerManagement::FindByName(const std::string& name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Name() == name) return it->get();
  return nullptr;
}

bool TLayerManagement::IsUniqueItemName(const std::string& name) const { return FindByName(name) == nullptr; }

TLayerItemObject* TLayerManagement::ActiveItem() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->Active()) return it->get();
  return nullptr;
}

// Needs 0 <= index <= Count(), which the callers ensure by clamping. It does not signal; each
// caller follows with Changed.
void TLayerManagement::CreateItem(TPhotoState state, int index,
                                  const std::function<void(TLayerItemObject&)>& load) {
  auto item = std::make_unique<TLayerItemObject>(std::move(state));
  // The rotation is recorded before the load, so the load turns the new bitmaps.
  item->SetRotation(series_.rotation);
  item->SetWorkScale(workScale_);
  load(*item);
  // The state is copied only after the load, so what the load wrote into the item's own state
  // reaches the series too. This insertion may move the entries in memory, leaving every bound
  // pointer stale until Bind below.
  series_.photos.insert(series_.photos.begin() + index, item->State());
  items_.insert(items_.begin() + index, std::move(item));
  Bind();
}

void TLayerManagement::Add(const std::string& name, const std::filesystem::path& path) {
  CreateItem({name, {}, {}}, Count(), [&](TLayerItemObject& item) { item.LoadFromFile(path); });
  Changed();
}

void TLayerManagement::Add(const std::string& name, const std::filesystem::path& path,
                           std::optional<TDecodedPhoto> photo) {
  Insert({name, path.string(), {}}, std::nullopt, std::move(photo));
}

void TLayerManagement::Insert(const std::string& name, int position, const std::filesystem::path& path) {
  position = std::clamp(position, 0, Count());
  CreateItem({name, {}, {}}, position, [&](TLayerItemObject& item) { item.LoadFromFile(path); });
  Changed();
}

void TLayerManagement::Insert(const std::string& name, int position, const std::filesystem::path& path,
                              std::optional<TDecodedPhoto> photo) {
  Insert({name, path.string(), {}}, position, std::move(photo));
}

void TLayerManagement::Insert(TPhotoState state, std::optional<int> position, std::optional<TDecodedPhoto> photo) {
  // Copied first, because the state is moved away before the load callback needs the path.
  const std::filesystem::path path = state.path;
  const int at = position ? std::clamp(*position, 0, Count()) : Count();
  CreateItem(std::move(state), at, [&](TLayerItemObject& item) { item.AcceptDecoded(path, std::move(photo)); });
  Changed();
}

void TLayerManagement::Delete(int position) {
  if (!ready_ || !GetItem(position)) return;
  items_.erase(items_.begin() + position);
  series_.photos.erase(series_.photos.begin() + position);
  Bind();
  // Activation goes to the first photo, whichever one was deleted. SetActiveIndex signals as well,
  // so subscribers are told twice while photos remain.
  if (!items_.empty()) SetActiveIndex(0);
  Changed();
}

void TLayerManagement::Clear() {
  if (!ready_) return;
  items_.clear();
  series_.photos.clear();
  Changed();
  IKReleaseFreedMemory();  // a whole project's pictures are a lot to keep reserved
}

void TLayerManagement::MoveItem(int position, int direction) {
  // Any direction other than 1 moves the item towards the front; at either end GetItem(other) is
  // null and nothing happens.
  const int other = direction == 1 ? position + 1 : position - 1;
  if (!GetItem(position) || !GetItem(other)) return;
  std::swap(items_[static_cast<size_t>(position)], items_[static_cast<size_t>(other)]);
  std::swap(series_.photos[static_cast<size_t>(position)], series_.photos[static_cast<size_t>(other)]);
  Bind();
  Changed();
}

void TLayerManagement::Reverse() {
  std::reverse(items_.begin(), items_.end());
  std::reverse(series_.photos.begin(), series_.photos.end());
  Bind();
  Changed();
}

// Element i of the result is the present position of the item that belongs at i: with items A, B,
// C, the names C, A, B give {2, 0, 1}.
std::optional<std::vector<size_t>> TLayerManagement::PermutationOf(const std::vector<std::string>& names) const {
  std::vector<size_t> from;
  for (const std::string& name : names) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item->Name() == name; });
    if (it == items_.end()) return std::nullopt;
    from.push_back(static_cast<size_t>(it - items_.begin()));
  }
  std::vector<size_t> sorted = from;
  std::sort(sorted.begin(), sorted.end());
  // A name given twice yields the same position twice, adjacent once sorted: A, A, B gives {0, 0,
  // 1} and is refused. The size test refuses a list that leaves items out.
  if (from.size() != items_.size() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    return std::nullopt;
  return from;
}

// Each position must occur exactly once, as PermutationOf guarantees: the elements are moved out,
// so a repeated one would put a null item in the list.
void TLayerManagement::Permute(const std::vector<size_t>& from) {
  std::vector<std::unique_ptr<TLayerItemObject>> items;
  std::vector<TPhotoState> photos;
  for (size_t index : from) {
    items.push_back(std::move(items_[index]));
    photos.push_back(std::move(series_.photos[index]));
  }
  items_ = std::move(items);
  series_.photos = std::move(photos);
  Bind();
}

void TLayerManagement::Reorder(const std::vector<std::string>& names) {
  // Only a true permutation of the items reorders them.
  if (auto from = PermutationOf(names)) Permute(*from);
  Changed();
}

void TLayerManagement::Restore(const std::vector<TPhotoState>& photos) {
  std::vector<std::string> names;
  for (const TPhotoState& photo : photos) names.push_back(photo.name);
  if (auto from = PermutationOf(names)) {
    Permute(*from);
    // Permute has already put the pictures in this order, so entry i belongs to item i. The
    // assignment may reallocate the entries, hence the second Bind.
    series_.photos = photos;
    Bind();
  }
  Changed();
}

// A position that matches no item leaves the clearing in force, and subscribers are told even so.
void TLayerManagement::SetActiveIndex(int position) {
  if (!items_.empty()) {
    ClearActive();
    for (auto& item : items_)
      if (item->Index() == position) item->SetActive(true);
  }
  Changed();
}

void TLayerManagement::SetActiveByName(const std::string& name) {
  if (!items_.empty()) {
    ClearActive();
    for (auto& item : items_)
      if (item->Name() == name) item->SetActive(true);
  }
  Changed();
}

// Sends no signal; a caller that needs the overlay and the subscribers updated must see to that
// itself.
void TLayerManagement::ClearActive() {
  for (auto& item : items_)
    if (item->Active()) item->SetActive(false);
}

void TLayerManagement::SetMonoMode(int mode) {
  if (mode != 0 && mode != 1) return;
  monoMode_ = mode;
  Changed();
}

void TLayerManagement::SetMonoTarget(const std::string& name, bool on) {
  TLayerItemObject* item = FindByName(name);
  if (!item) return;
  neighboursOnly_ = false;  // the user's own choice of photos
  item->SetMonoTarget(on);
  Changed();
}

bool TLayerManagement::GetMonoTarget(const std::string& name) const {
  const TLayerItemObject* item = FindByName(name);
  return item && item->MonoTarget();
}

void TLayerManagement::SetAllMonoTarget(bool on) {
  neighboursOnly_ = false;
  for (auto& item : items_) item->SetMonoTarget(on);
  Changed();
}

void TLayerManagement::SetRotation(int32_t angle) {
  // Recorded even with no items, so that photos added later start with this rotation.
  series_.rotation = angle;
  if (items_.empty()) return;
  int32_t normalised = angle;
  if (normalised > 36000) normalised -= 36000;
  if (normalised < -36000) normalised += 36000;
  for (auto& item : items_) item->SetRotation(normalised);
  Changed();
}

void TLayerManagement::SetWorkScale(double scale) {
  // Written as a negated range test so that NaN is refused along with values outside (0, 1].
  if (!(scale > 0 && scale <= 1.0)) return;
  workScale_ = scale;
  for (auto& item : items_) item->SetWorkScale(scale);
}

void TLayerManagement::SetMonoDensity(double density) {
  if (density > 0) monoDensity_ = density;
  // Recomposes at once, whatever auto-compose says and even if the density was refused.
  ComposeMonoOverlay();
}

// Must run after any insertion, erasure, swap or reallocation in either vector; otherwise an item
// would read and write another photo's entry, or freed memory.
void TLayerManagement::Bind() {
  for (size_t i = 0; i < items_.size(); ++i) {
    items_[i]->SetIndex(static_cast<int32_t>(i));
    items_[i]->BindState(&series_.photos[i]);
  }
}

// The order matters: the ticks decide which photos the overlay takes in, and subscribers may draw,
// so they come last.
void TLayerManagement::Changed() {
  if (items_.empty()) neighboursOnly_ = false;
  if (neighboursOnly_) TickNeighbours();  // a new active photo, order or count
  if (autoCompose_) ComposeMonoOverlay();
  changes_.Emit(*this);
}

TWorkSize TLayerManagement::WorkSize() const {
  if (items_.empty()) return {100, 100};
  TWorkSize size{0, 0};
  for (const auto& item : items_) {
    size.width = std::max(size.width, item->PictureWidth());
    size.height = std::max(size.height, item->PictureHeight());
  }
  return size;
}

void TLayerManagement::FitBuffers() {
  if (!drawTarget_) return;
  const TWorkSize size = WorkSize();
  drawTarget_->SetSize(size.width, size.height);
  monoOverlay_.SetSize(size.width, size.height);
}

void TLayerManagement::Render() {
  // With no active photo and no comparison, the target is left plain white.
  if (!ready_ || !drawTarget_) return;
  FitBuffers();
  Bitmap24& target = *drawTarget_;
  target.FillWhite();
  if (compareView_ != TCompareView::None && !plainView_) {
    RenderCompare(target);
    return;
  }
  const TLayerItemObject* active = ActiveItem();
  if (!active) return;
  if (monoMode_ == 0 || plainView_) {
    active->DrawTo(target);
    if (afterRender_) afterRender_(target);
    return;
  }
  active->TintInto(target, 1.0);
  // Each pixel darkens by round(|overlay red − target red| × 0.8).
  std::array<uint8_t, 256> strength{};
  for (int d = 0; d < 256; ++d) strength[static_cast<size_t>(d)] = static_cast<uint8_t>(RoundHalfEven(d * 0.8));
  const size_t n = monoOverlay_.Size();
  // The loop below steps through the target three bytes a pixel without regard to rows, so it
  // needs rows without padding and an overlay of equal pixel count.
  if (n * 3 != target.Stride() * static_cast<size_t>(target.Height())) return;
  uint8_t* t = target.Data();
  const uint8_t* o = monoOverlay_.Data();
  for (size_t i = 0; i < n; ++i, t += 3) {
    // Taken from red before any channel changes. Overlay 200 against red 100 differs by 100, so e
    // is 80 and each channel drops by 80, stopping at 0.
    const uint8_t e = strength[static_cast<size_t>(std::abs(o[i] - t[2]))];
    t[0] = t[0] > e ? static_cast<uint8_t>(t[0] - e) : 0;
    t[1] = t[1] > e ? static_cast<uint8_t>(t[1] - e) : 0;
    t[2] = t[2] > e ? static_cast<uint8_t>(t[2] - e) : 0;
  }
}

TLayerItemObject* TLayerManagement::ReferenceItem() const {
  // A name that matches no item falls back to the first photo, just as an empty one does.
  if (TLayerItemObject* named = referenceName_.empty() ? nullptr : FindByName(referenceName_)) return named;
  return items_.empty() ? nullptr : items_.front().get();
}

// Switching it off keeps the ticks as they stand. Switching it on with no items does not last,
// since Changed resets it.
void TLayerManagement::SetNeighboursOnly(bool on) {
  neighboursOnly_ = on;
  Changed();
}

// Sets the flags on the items directly: this class's own SetMonoTarget would end the neighbour
// mode and call Changed again.
void TLayerManagement::TickNeighbours() {
  const TLayerItemObject* active = ActiveItem();
  const int n = Count();
  if (!active || n == 0) return;
  const int at = active->Index();
  for (int i = 0; i < n; ++i) {
    const int d = std::abs(i - at);
    // The distance n - 1 joins the two ends of the list: with five photos and the first active,
    // positions 1 and 4 are ticked.
    items_[static_cast<size_t>(i)]->SetMonoTarget(d == 1 || d == n - 1);
  }
}

void TLayerManagement::RenderCompare(Bitmap24& target) {
  const TLayerItemObject* first = compareView_ == TCompareView::Seam ? (items_.empty() ? nullptr : items_.front().get())
                                                                     : ActiveItem();
  const TLayerItemObject* second =
      compareView_ == TCompareView::Seam ? (items_.empty() ? nullptr : items_.back().get()) : ReferenceItem();
  // Needs no active photo, unlike the difference view.
  if (compareView_ == TCompareView::Reference) {
    if (second) second->DrawTo(target);
    return;
  }
  if (!first || !second) return;
  first->DrawTo(target);
  // Given the target's size, so that one byte count serves both buffers in the loops below.
  compare_.SetSize(target.Width(), target.Height());
  compare_.FillWhite();
  second->DrawTo(compare_);
  // One pass over contiguous bytes, no calls inside: the compiler vectorises it.
  uint8_t* t = target.Data();
  const uint8_t* c = compare_.Data();
  const size_t n = target.Stride() * static_cast<size_t>(target.Height());
  if (compareView_ == TCompareView::Difference) {
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(t[i] > c[i] ? t[i] - c[i] : c[i] - t[i]);
  } else {
    // The sum is formed as int, so it cannot overflow a byte; the added 1 rounds halves up, 100
    // and 101 giving 101.
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>((t[i] + c[i] + 1) >> 1);
  }
}

void TLayerManagement::ComposeMonoOverlay() {
  if (!ready_ || items_.empty()) return;
  FitBuffers();
  // White is the starting point because each ticked photo can only darken it.
  monoOverlay_.Fill(255);
  // The rule holds a table over all pairs of grey values, so it is kept between calls while the
  // density stays the same.
  if (!overlayRule_ || overlayRule_->Factor() != monoDensity_) overlayRule_ = std::make_unique<TOverlayRule>(monoDensity_);
  for (const auto& item : items_)
    if (item->MonoTarget() && !item->Active()) item->DarkenInto(monoOverlay_, *overlayRule_);
}

}  // namespace kav
