/*
 * Makes one export frame from one photo: it checks that the photo is there, has the caller's maker
 * turn, crop and resample it, and saves the result as a JPEG.
 */
#include "editor/export/ImageTrimToJpeg.h"

#include <system_error>

namespace kav {

namespace {

// The imaging library's own words for the failure, when it gave any.
std::string Why() { return IKLastError().empty() ? std::string() : ": " + IKLastError(); }

}  // namespace

bool TImageTrimToJpeg::TrimToJpeg(IKFrameMaker& maker, const std::filesystem::path& photo, int rotation, const IKRect& crop, int width,
                                  int height, const std::filesystem::path& frame, bool& photoFailed,
                                  std::string& error) {
  photoFailed = false;
  std::error_code ec;
  // With `ec` given, a path that cannot be examined gives false instead of throwing, so it is
  // reported as a missing photo too.
  if (!std::filesystem::is_regular_file(photo, ec)) {
    photoFailed = true;
    error = "no such photo file";
    return false;
  }
  const IKImage image = maker.Make(photo, rotation, crop, width, height);
  if (image.Empty()) {
    photoFailed = true;
    error = "the photo cannot be decoded" + Why();
    return false;
  }
  // `photoFailed` stays false from here on, so the caller blames the frame file and not the photo.
  if (!IKJpegFileSave(frame, image, Quality)) {
    error = "the frame cannot be written" + Why();
    return false;
  }
  return true;
}

}  // namespace kav
