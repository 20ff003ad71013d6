#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "common/Bitmap24.h"

namespace kav::test {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A picture whose every pixel differs from its neighbours, so that turns,
// shifts and cuts show in the pixel values.
Bitmap24 PatternBitmap(int width, int height);
Bitmap24 SolidBitmap(int width, int height, uint8_t b, uint8_t g, uint8_t r);

// Writes a picture through the imaging layer; fails the test on error.
void SaveJpeg(const std::filesystem::path& path, const Bitmap24& bitmap, int quality = 90);
void SavePng(const std::filesystem::path& path, const Bitmap24& bitmap);
// `upright` stored as a camera stores it under an EXIF orientation (1..8), the
// tag in the file, at quality 95.
void SaveOrientedJpeg(const std::filesystem::path& path, const Bitmap24& upright, int orientation);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::vector<uint8_t> Hex(const std::string& spaced);  // "A6 05 02" → bytes

// `count` pattern photos p0.jpg… in `dir` and the project dir/p.kvj naming them,
// item i offset by i pixels, the trimming box 10 % inside each edge.
std::filesystem::path WritePhotoProject(const std::filesystem::path& dir, int count, int width, int height,
                                        int rotation = 0);

}  // namespace kav::test
