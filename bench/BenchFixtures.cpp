/*
 * Makes synthetic JPEG inputs for benchmarks in a temporary folder that lives as long as the
 * process. PhotoJpeg asks WorkFolder for the place, and the first such call creates the folder; a
 * static object's destructor deletes it with its contents at normal exit.
 */
#include "BenchFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/Bitmap24.h"
#include "common/ImageKit7.h"

namespace kav::bench {
namespace fs = std::filesystem;

namespace {
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "kavbench-XXXXXX").string();
    // mkdtemp fills in the X's in place; path stays empty if it fails.
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

const fs::path& WorkFolder() {
  static Folder folder;
  return folder.path;
}

fs::path PhotoJpeg(int width, int height, int quality) {
  const fs::path path =
      WorkFolder() / ("photo-" + std::to_string(width) + "x" + std::to_string(height) + "-q" + std::to_string(quality) + ".jpg");
  // Size and quality are part of the name, so a file found here was made from the same arguments
  // and is reused.
  if (fs::exists(path)) return path;
  Bitmap24 bmp(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      const double detail = 20 * std::sin(x * 0.3) * std::cos(y * 0.21);
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp(60 + 120 * fx + detail, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(90 + 100 * fy - detail, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(200 - 80 * fx * fy + detail, 0.0, 255.0));
    }
  }
  if (!IKJpegFileSave(path, IKDibFromBitmap(bmp), quality)) std::abort();
  return path;
}

}  // namespace kav::bench
