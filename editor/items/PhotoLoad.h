#pragma once
// Adding one photo to the collection, the same way for every caller (the
// command-line load, the editor's project load and its import): the stored
// path resolved, a fit scale taken from the first photo, a unique name, the
// decode off the owner thread, and the unreadable mark. The collection is only
// touched on its owner thread, through the hook.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/items/LayerItemObject.h"

namespace kav {

class TLayerManagement;

struct TPhotoLoadHooks {
  // Runs `work` on the thread that owns the collection; directly when empty.
  std::function<void(const std::function<void()>& work)> onOwnerThread;
  // Another path for a photo that is not a plain file where it should be, or
  // empty to give up; without it such a photo is Missing.
  std::function<std::string(const std::string& stored)> resolveMissing;
};

struct TPhotoRequest {
  // The stored path, the offset and every other value the photo keeps; the
  // name comes from the path used.
  TPhotoState photo;
  std::optional<int> insertAt;  // the position to insert at; added at the end without
  // The photo decoded ahead (at the collection's work scale) from the resolved
  // path; decoded here when empty.
  std::function<std::optional<TDecodedPhoto>(const std::string& path, double scale)> decoded{};
};

// What a load reads of a photo at a scale: TLayerItemObject::DecodePhoto, or MeasurePhoto alone.
using TPhotoReader = std::optional<TDecodedPhoto> (*)(const std::filesystem::path& path, double scale);

enum class TPhotoOutcome {
  Added,       // in the collection, decoded
  Unreadable,  // in the collection with the broken-picture mark: the file could not be decoded
  NotUnique,   // an item of the same name is there already; nothing added
  Missing,     // no plain file at the path (nor one given for it); nothing added
};

struct TPhotoAdded {
  TPhotoOutcome outcome = TPhotoOutcome::Missing;
  std::string path;  // the path used, after resolving
  std::string name;  // the item's name
  std::string why;   // for Unreadable and Missing: the reason, in a few words

  // "name (why)" for a list of photos that could not be read.
  std::string Named() const { return why.empty() ? name : name + " (" + why + ")"; }
};

TPhotoAdded AddPhoto(TLayerManagement& layers, const TPhotoRequest& request, const TPhotoLoadHooks& hooks);

// How a sequence of photos joins the collection, besides the hooks of each one.
struct TPhotoSequence {
  // Before each request, in order (a pause, a progress step).
  std::function<void(size_t index)> before;
  // Each request's outcome; false ends the sequence after it.
  std::function<bool(size_t index, const TPhotoAdded& added)> after;
  // Asked before each request; true ends the sequence.
  std::function<bool()> cancelled;
  // What is read of each photo (its picture, or its size alone).
  TPhotoReader read = &TLayerItemObject::DecodePhoto;
  // Photos decoded beside the one being added, on threads of their own.
  int ahead = 1;
};

// The one way photos join the collection: `requests` in order, each through
// AddPhoto (an entry without a path is passed over). While one is added, the
// next ones whose file is where the request says decode beside it, at the
// collection's scale once the first photo has set it; a photo that must be
// looked for decodes in its turn. Returns the outcome of each request taken.
std::vector<TPhotoAdded> LoadPhotos(TLayerManagement& layers, const std::vector<TPhotoRequest>& requests,
                                    const TPhotoLoadHooks& hooks, const TPhotoSequence& sequence = {});

}  // namespace kav
