#include "editor/items/PhotoLoad.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "common/Parallel.h"
#include "common/appUtil.h"
#include "editor/items/LayerManagement.h"

namespace kav {

namespace {

// A pipe or a device named like a photo would block the read for good.
bool IsPlainFile(const std::string& path) {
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

std::vector<std::optional<TDecodedPhoto>> DecodePhotos(const std::vector<std::string>& paths, double scale,
                                                       int threads, const std::function<void(int done)>& done,
                                                       TPhotoReader read) {
  std::vector<std::optional<TDecodedPhoto>> photos(paths.size());
  std::atomic<int> finished{0};
  std::mutex telling;
  ForEachOnThreads(paths.size(), threads, [&](size_t i) {
    photos[i] = read(paths[i], scale);
    std::lock_guard lock(telling);
    if (done) done(++finished);
    return true;
  });
  return photos;
}

}  // namespace kav
