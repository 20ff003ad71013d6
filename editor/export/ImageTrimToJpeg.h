#pragma once
// One export frame: the photo turned, cut to the crop and resampled, written
// as a baseline JPEG at quality 85.
#include <filesystem>
#include <string>

#include "common/ImageKit7.h"

namespace kav {

class TImageTrimToJpeg {
 public:
  static constexpr int Quality = 85;

  // False with `error` when the photo cannot be decoded or the frame cannot be
  // written; `photoFailed` tells which of the two. `maker` is the calling
  // thread's own.
  static bool TrimToJpeg(IKFrameMaker& maker, const std::filesystem::path& photo, int rotation, const IKRect& crop, int width, int height,
                         const std::filesystem::path& frame, bool& photoFailed, std::string& error);
};

}  // namespace kav
