#pragma once
// What a project holds of each photo, and of the photos as a series: the values
// that are saved, undone and exported. The picture collection shows them; it
// keeps the decoded pictures beside them, not a second copy of them.
#include <cstdint>
#include <string>
#include <vector>

namespace kav {

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TPhotoState {
  std::string name;  // unique among the project's photos: the file's name without folder
  std::string path;  // the photo's file as the project stores it
  TPoint offset;     // work pixels
  bool operator==(const TPhotoState&) const = default;

  // A photo of the file at `path`, named after it.
  static TPhotoState FromPath(std::string path, TPoint offset = {});
};

// The photos in turn order and the angle every one of them is turned by
// (hundredths of a degree, counter-clockwise).
struct TPhotoSeries {
  std::vector<TPhotoState> photos;
  int32_t rotation = 0;
  bool operator==(const TPhotoSeries&) const = default;
};

}  // namespace kav
