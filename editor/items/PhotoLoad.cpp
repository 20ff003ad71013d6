#include "editor/items/PhotoLoad.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <future>

#include "common/appUtil.h"
#include "editor/items/LayerManagement.h"

namespace kav {

namespace {

// A pipe or a device named like a photo would block the read for good.
bool IsPlainFile(const std::string& path) {
  // With the error code, a failed query gives false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TPhotoAdded AddPhoto(TLayerManagement& layers, const TPhotoRequest& request, const TPhotoLoadHooks& hooks) {
  auto owner = [&](const std::function<void()>& work) {
    if (hooks.onOwnerThread)
      hooks.onOwnerThread(work);
    else
      work();
  };
  TPhotoAdded result;
  const std::string& stored = request.photo.path;
  result.path = stored;
  if (!IsPlainFile(result.path)) {
    result.path = hooks.resolveMissing ? hooks.resolveMissing(stored) : std::string();
    if (result.path.empty() || !IsPlainFile(result.path)) {
      result.path = stored;
      result.name = ExtractItemName(stored);
      std::error_code ec;
      result.why = std::filesystem::exists(stored, ec) ? "not a plain file" : "no such file";
      return result;  // Missing
    }
  }
  result.name = ExtractItemName(result.path);
  bool first = false;
  owner([&] { first = layers.Count() == 0; });
  // The work scale comes from the first photo: the largest side fits the work area.
  const double fit = first ? FitScale(result.path) : -1.0;
  double scale = 0;
  bool unique = false;
  owner([&] {
    if (layers.Count() == 0) layers.SetWorkScale(fit);
    scale = layers.GetWorkScale();
    unique = layers.IsUniqueItemName(result.name);
  });
  if (!unique) {
    result.outcome = TPhotoOutcome::NotUnique;
    return result;
  }
  auto photo = request.decoded ? request.decoded(result.path, scale) : TLayerItemObject::DecodePhoto(result.path, scale);
  owner([&] {
    // Another caller may have added the same name while this one decoded.
    if (!layers.IsUniqueItemName(result.name)) {
      result.outcome = TPhotoOutcome::NotUnique;
      return;
    }
    TPhotoState state = request.photo;
    state.name = result.name;
    state.path = result.path;
    layers.Insert(std::move(state), request.insertAt, std::move(photo));
    TLayerItemObject* item = layers.FindByName(result.name);
    result.outcome = item && item->Readable() ? TPhotoOutcome::Added : TPhotoOutcome::Unreadable;
    if (result.outcome == TPhotoOutcome::Unreadable) result.why = item ? item->LoadError() : "";
  });
  return result;
}

namespace {

// The photos decoding ahead of the one being added, in request order.
class TDecodeAhead {
 public:
  TDecodeAhead(const std::vector<TPhotoRequest>& requests, const TPhotoSequence& sequence)
      : requests_(requests), sequence_(sequence) {}
  ~TDecodeAhead() {
    for (TAhead& a : ahead_) a.photo.wait();
  }

  // Starts the next ones from `from` on, up to the sequence's count, at `scale`.
  void Fill(size_t from, double scale) {
    if (scale <= 0) return;  // the first photo sets the scale
    next_ = std::max(next_, from);
    while (static_cast<int>(ahead_.size()) < sequence_.ahead && next_ < requests_.size()) {
      const std::string& path = requests_[next_].photo.path;
      if (!path.empty() && !IsPlainFile(path)) return;  // looked for in its turn
      if (!path.empty()) ahead_.push_back({next_, path, scale, std::async(std::launch::async, sequence_.read, path, scale)});
      ++next_;
    }
  }

  // The decode for request `index` as AddPhoto asks it: the one made ahead
  // when it is of the same file and scale, else one made now.
  std::function<std::optional<TDecodedPhoto>(const std::string&, double)> For(size_t index) {
    while (!ahead_.empty() && ahead_.front().index < index) {
      ahead_.front().photo.wait();
      ahead_.pop_front();
    }
    auto mine = std::make_shared<TAhead>();
    if (!ahead_.empty() && ahead_.front().index == index) {
      *mine = std::move(ahead_.front());
      ahead_.pop_front();
    }
    TPhotoReader read = sequence_.read;
    return [mine, read](const std::string& path, double scale) {
      if (mine->photo.valid() && path == mine->path && scale == mine->scale) return mine->photo.get();
      if (mine->photo.valid()) mine->photo.wait();  // not taken: the photo was resolved elsewhere
      return read(path, scale);
    };
  }

 private:
  struct TAhead {
    size_t index = 0;
    std::string path;
    double scale = 0;
    std::future<std::optional<TDecodedPhoto>> photo;
  };
  const std::vector<TPhotoRequest>& requests_;
  const TPhotoSequence& sequence_;
  std::deque<TAhead> ahead_;
  size_t next_ = 0;
};

}  // namespace

std::vector<TPhotoAdded> LoadPhotos(TLayerManagement& layers, const std::vector<TPhotoRequest>& requests,
                                    const TPhotoLoadHooks& hooks, const TPhotoSequence& sequence) {
  auto owner = [&](const std::function<void()>& work) {
    if (hooks.onOwnerThread)
      hooks.onOwnerThread(work);
    else
      work();
  };
  auto scale = [&] {
    double s = 0;
    owner([&] { s = layers.Count() > 0 ? layers.GetWorkScale() : 0.0; });
    return s;
  };
  std::vector<TPhotoAdded> outcomes;
  TDecodeAhead ahead(requests, sequence);
  for (size_t i = 0; i < requests.size(); ++i) {
    if (sequence.cancelled && sequence.cancelled()) break;
    if (sequence.before) sequence.before(i);
    if (requests[i].photo.path.empty()) continue;
    TPhotoRequest request = requests[i];
    if (!request.decoded) request.decoded = ahead.For(i);
    ahead.Fill(i + 1, scale());
    outcomes.push_back(AddPhoto(layers, request, hooks));
    ahead.Fill(i + 1, scale());  // the first photo has just set the scale
    if (sequence.after && !sequence.after(i, outcomes.back())) break;
  }
  return outcomes;
}

}  // namespace kav
