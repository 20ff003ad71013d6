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
  // The offset's fraction of a work pixel (−0.5..0.5) where the alignment
  // measured one: the work area draws at whole pixels, the exports honour it.
  double fractionX = 0, fractionY = 0;
  bool operator==(const TPhotoState&) const = default;

  double ExactX() const { return offset.x + fractionX; }
  double ExactY() const { return offset.y + fractionY; }
  // The offset at (x, y): the whole pixels nearest, and what is left of them.
  void SetExact(double x, double y);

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
