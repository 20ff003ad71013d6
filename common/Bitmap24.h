#pragma once
// The 24-bit bitmap that composition reads and writes row by row: three bytes
// per pixel in blue, green, red order, rows top to bottom, tightly packed.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kav {

class Bitmap24 {
 public:
  Bitmap24() = default;
  Bitmap24(int width, int height, uint8_t fill = 255);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  size_t Stride() const { return static_cast<size_t>(width_) * 3; }

  uint8_t* Row(int y) { return data_.data() + Stride() * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return data_.data() + Stride() * static_cast<size_t>(y); }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }

  // New size; the content is undefined afterwards unless `fill` is used.
  void SetSize(int width, int height);
  void Fill(uint8_t blue, uint8_t green, uint8_t red);
  void FillWhite() { Fill(255, 255, 255); }

  // Copies `source` with its top-left corner at (x, y); parts outside are cut off.
  void Draw(const Bitmap24& source, int x, int y);

  bool operator==(const Bitmap24& other) const {
    return width_ == other.width_ && height_ == other.height_ && data_ == other.data_;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace kav
