#pragma once
// The work area's picture cache and renderer over the project's photo series:
// an item per photo holds its pictures and reads and writes the photo's entry
// in the series, which stays in the items' order. Belongs to the GUI thread;
// workers reach it through blocking calls onto that thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Bitmap24.h"
#include "common/Signal.h"
#include "editor/items/LayerItemObject.h"
#include "editor/items/PhotoState.h"

namespace kav {

// Ways to compare two photos on the work area, over the usual picture.
enum class TCompareView {
  None,
  Reference,   // the reference photo in place of the active one (the flip view shows it in turn)
  Difference,  // |active − reference|: black where they agree, bright edges where they do not
  Seam,        // the last photo half over the first: the seam of the spin
};

struct TWorkSize {
  int width = 0;
  int height = 0;
};

class TLayerManagement {
 public:
  using TChangeSignal = TSignal<TLayerManagement&>;

  // Over a series of its own, or over the project's.
  TLayerManagement() : series_(ownSeries_) {}
  explicit TLayerManagement(TPhotoSeries& series) : series_(series) {}
  TLayerManagement(const TLayerManagement&) = delete;
  TLayerManagement& operator=(const TLayerManagement&) = delete;

  // Every change of the items, their order, flags or offsets; subscribers are
  // told in the order they subscribed (the item list before the main window).
  [[nodiscard]] TChangeSignal::TSubscription SubscribeChanges(std::string name,
                                                              std::function<void(TLayerManagement&)> handler) {
    return changes_.Subscribe(std::move(name), std::move(handler));
  }

  void SetDrawTarget(Bitmap24* target);
  // Run on the target after each render of the active photo alone (a view of
  // how its frame will come out); none when empty.
  void SetAfterRender(std::function<void(Bitmap24&)> after) { afterRender_ = std::move(after); }
  bool Ready() const { return ready_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TLayerItemObject* GetItem(int position) const;
  TLayerItemObject* FindByName(const std::string& name) const;
  bool IsUniqueItemName(const std::string& name) const;
  TLayerItemObject* ActiveItem() const;

  // Loads the photo itself, or takes one decoded elsewhere at this collection's work scale.
  const TPhotoSeries& Series() const { return series_; }

  void Add(const std::string& name, const std::filesystem::path& path);
  void Add(const std::string& name, const std::filesystem::path& path, std::optional<TDecodedPhoto> photo);
  void Insert(const std::string& name, int position, const std::filesystem::path& path);
  void Insert(const std::string& name, int position, const std::filesystem::path& path,
              std::optional<TDecodedPhoto> photo);
  // A photo with every value of its state (the path is the one it was decoded
  // from), decoded elsewhere, at `position` or at the end.
  void Insert(TPhotoState state, std::optional<int> position, std::optional<TDecodedPhoto> photo);
  void Delete(int position);
  void Clear();
  void MoveItem(int position, int direction);
  void Reverse();
  // Puts the items in the order of `names` (every item's name, once) and tells
  // the subscribers; anything else leaves the order as it is.
  void Reorder(const std::vector<std::string>& names);
  // Every photo's state as `photos` gives it, in its order, when it names the
  // same photos; tells the subscribers either way.
  void Restore(const std::vector<TPhotoState>& photos);
  void SetActiveIndex(int position);
  void SetActiveByName(const std::string& name);
  void ClearActive();

  void SetMonoMode(int mode);
  int GetMonoMode() const { return monoMode_; }
  void SetMonoTarget(const std::string& name, bool on);
  bool GetMonoTarget(const std::string& name) const;
  void SetAllMonoTarget(bool on);
  void SetAutoCompose(bool on) { autoCompose_ = on; }
  bool AutoCompose() const { return autoCompose_; }
  void SetRotation(int32_t angle);
  int32_t GetRotation() const { return series_.rotation; }
  void SetWorkScale(double scale);
  double GetWorkScale() const { return workScale_; }
  void SetMonoDensity(double density);
  double GetMonoDensity() const { return monoDensity_; }

  // While on, Render draws only the active photo, as an export makes its frame:
  // no overlay, no comparison (the spin preview).
  void SetPlainView(bool on) { plainView_ = on; }
  bool PlainView() const { return plainView_; }
  void SetCompareView(TCompareView view) { compareView_ = view; }
  TCompareView CompareView() const { return compareView_; }
  // The photo the comparisons take as reference; the first one when none is named.
  void SetReferenceName(const std::string& name) { referenceName_ = name; }
  TLayerItemObject* ReferenceItem() const;
  // While on, the overlay shows only the photos just before and after the
  // active one (around the turn), following the active photo. A tick the user
  // sets or clears ends it.
  void SetNeighboursOnly(bool on);
  bool NeighboursOnly() const { return neighboursOnly_; }

  // The work bitmap's size: the largest photo in each direction (100 × 100 when empty).
  TWorkSize WorkSize() const;
  void Render();
  void ComposeMonoOverlay();
  const Bitmap8& MonoOverlay() const { return monoOverlay_; }

 private:
  // `load` fills the new item once its state, rotation and scale are set.
  void CreateItem(TPhotoState state, int index, const std::function<void(TLayerItemObject&)>& load);
  // Numbers the items and points each at its entry of the series, after any
  // change of the two vectors (which keep the same order).
  void Bind();
  // The positions of `names` in the items when they are a permutation of them.
  std::optional<std::vector<size_t>> PermutationOf(const std::vector<std::string>& names) const;
  void Permute(const std::vector<size_t>& from);
  void Changed();
  void FitBuffers();
  void RenderCompare(Bitmap24& target);
  void TickNeighbours();

  TPhotoSeries ownSeries_;
  TPhotoSeries& series_;
  TChangeSignal changes_;
  bool neighboursOnly_ = false;
  bool plainView_ = false;
  Bitmap24* drawTarget_ = nullptr;
  std::function<void(Bitmap24&)> afterRender_;
  Bitmap8 monoOverlay_;
  std::unique_ptr<TOverlayRule> overlayRule_;  // made again when the density changes
  Bitmap24 compare_;  // the second photo of a comparison
  TCompareView compareView_ = TCompareView::None;
  std::string referenceName_;
  bool ready_ = false;
  std::vector<std::unique_ptr<TLayerItemObject>> items_;
  int monoMode_ = 0;
  double workScale_ = 0.3;
  double monoDensity_ = 0.3;
  bool autoCompose_ = true;
};

}  // namespace kav
