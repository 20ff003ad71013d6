#pragma once
// Hotspots: labelled points that follow the product as it turns. The user
// places a point on a few key photos of a row (work-area coordinates, where
// the aligned photo shows the product) and may mark it hidden from a photo on
// (it went behind); every other photo of the row gets its place from the keys.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/items/PhotoState.h"

namespace kav {

struct THotspotKey {
  std::string photo;  // the photo's name
  double x = 0, y = 0;  // work pixels
  bool hidden = false;  // hidden from this photo until the next key
  bool operator==(const THotspotKey&) const = default;
};

struct THotspot {
  std::string label;
  std::string link;  // empty, or a link SafeHotspotLink allows
  std::vector<THotspotKey> keys;
  bool operator==(const THotspot&) const = default;

  // The key on `photo`, if it has one.
  const THotspotKey* KeyOn(const std::string& photo) const;
  // Sets (or replaces) the key on its photo.
  void SetKey(THotspotKey key);
  void RemoveKey(const std::string& photo);
};

struct TSpotPlace {
  double x = 0, y = 0;
  bool operator==(const TSpotPlace&) const = default;
};

// Where `spot` is on each of the photos (in their order), or nothing where it
// is hidden or its row has no key. Within a row the keys are exact; between
// them a point on a turning product follows an orbit (c + a·cos θ + b·sin θ
// fitted to the keys when they surround the turn), else a straight line round
// the turn, and a single key holds still.
std::vector<std::optional<TSpotPlace>> HotspotPlaces(const THotspot& spot, const std::vector<TPhotoState>& photos,
                                                     int rowCount);

// A link a published page may open: http, https or mailto, or a plain
// relative address; never a script or data address, nothing with spaces or
// control characters.
bool SafeHotspotLink(std::string_view link);
// A label on one line: control characters become spaces, trimmed, at most
// 200 bytes (cut between characters).
std::string CleanHotspotLabel(std::string_view label);

// The project file's `points` value: ITEM:X:Y (or ITEM:hidden) joined by ';',
// ITEM the photo's place in the file. Keys on photos not in `photos` are left out.
std::string HotspotPointsText(const THotspot& spot, const std::vector<TPhotoState>& photos);
// The keys of a `points` value, the photos named through `names` (a file
// place to the photo's name, empty where the file has none, whose keys are
// dropped); nothing for a value that is not such a list.
std::optional<std::vector<THotspotKey>> ParseHotspotPoints(std::string_view text,
                                                          const std::vector<std::string>& names);

}  // namespace kav
