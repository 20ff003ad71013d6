/*
 * Supplies inputs for tests: a throwaway folder, computed pictures, image files, raw bytes and a
 * small project on disk. The pictures come from arithmetic alone, so a test can work out an
 * expected pixel without a stored sample. The project writer chains the other helpers: pattern,
 * JPEG, then the text naming the files. A failed save through the imaging layer is a fatal gtest
 * failure, which ends the helper but not the test that called it.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include <vips/vips8>

#include "common/ImageKit7.h"

namespace kav::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kavtest-XXXXXX").string();
  // mkdtemp overwrites the X's in the buffer it is given, hence the writable copy with its own
  // terminating zero.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  // Errors go into ec instead of being thrown out of the destructor. The owner's rights come back
  // first, because a folder a test made read-only could not be emptied.
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

Bitmap24 PatternBitmap(int width, int height) {
  Bitmap24 bmp(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      // Sums wrap at 256: pixel (40, 0) has blue 280 & 255 = 24.
      row[x * 3 + 0] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((x * 5 + y * 11) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>((x * 13 + y * 17 + 1) & 0xFF);
    }
  }
  return bmp;
}

Bitmap24 SolidBitmap(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  Bitmap24 bmp(width, height);
  bmp.Fill(b, g, r);
  return bmp;
}

void SaveJpeg(const fs::path& path, const Bitmap24& bitmap, int quality) {
  ASSERT_TRUE(IKJpegFileSave(path, IKDibFromBitmap(bitmap), quality)) << path;
}

namespace {

// The upright picture's pixel a stored pixel (x, y) holds under an EXIF
// orientation, by the tag's own definition (where row 0 and column 0 lie).
std::pair<int, int> UprightPixelOf(int orientation, int x, int y, int w, int h) {
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {w - 1 - y, x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {y, h - 1 - x};
    default: return {x, y};
  }
}

}  // namespace

void SaveOrientedJpeg(const fs::path& path, const Bitmap24& upright, int orientation) {
  const int w = upright.Width(), h = upright.Height();
  // Orientations 5 to 8 swap the sides: an upright 4 x 2 picture is stored 2 wide and 4 high, and
  // under 6 the stored pixel (0, 0) holds upright (3, 0).
  const bool across = orientation >= 5;
  const int sw = across ? h : w, sh = across ? w : h;
  std::vector<uint8_t> rgb(static_cast<size_t>(sw) * sh * 3);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const auto [u, v] = UprightPixelOf(orientation, x, y, w, h);
      const uint8_t* bgr = upright.Row(v) + u * 3;
      uint8_t* out = rgb.data() + (static_cast<size_t>(y) * sw + x) * 3;
      out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
    }
  // The image refers to rgb's memory without owning it, so rgb must live until jpegsave returns.
  vips::VImage stored = vips::VImage::new_from_memory(rgb.data(), rgb.size(), sw, sh, 3, VIPS_FORMAT_UCHAR).copy();
  stored.set("orientation", orientation);
  stored.jpegsave(path.c_str(), vips::VImage::option()->set("Q", 95));
}

void SavePng(const fs::path& path, const Bitmap24& bitmap) {
  ASSERT_TRUE(IKPngFileSave(path, IKDibFromBitmap(bitmap))) << path;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A token that is not hexadecimal makes stoul throw; one above FF keeps its low byte.
std::vector<uint8_t> Hex(const std::string& spaced) {
  std::istringstream in(spaced);
  std::vector<uint8_t> bytes;
  std::string token;
  while (in >> token) bytes.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  return bytes;
}

std::filesystem::path WritePhotoProject(const std::filesystem::path& dir, int count, int width, int height,
                                        int rotation) {
  std::string text = "[project]\r\nitemCount=" + std::to_string(count) + "\r\nitemRotate=" + std::to_string(rotation) +
                     "\r\n";
  for (int i = 0; i < count; ++i) {
    const auto photo = dir / ("p" + std::to_string(i) + ".jpg");
    SaveJpeg(photo, PatternBitmap(width, height), 90);
    text += "[projectItem" + std::to_string(i) + "]\r\nname=" + photo.string() + "\r\nx=" + std::to_string(i) + "\r\n";
  }
  WriteText(dir / "p.kvj", text + "[trimBox]\r\np1x=0.1\r\np1y=0.1\r\np2x=0.9\r\np2y=0.9\r\n");
  return dir / "p.kvj";
}

}  // namespace kav::test
