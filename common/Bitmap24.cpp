/*
 * Keeps the pixel buffer at exactly Stride() × height bytes by resizing it only in SetSize, which
 * the fills and the clipped copy rely on.
 */
#include "common/Bitmap24.h"

#include <algorithm>
#include <cstring>

namespace kav {

Bitmap24::Bitmap24(int width, int height, uint8_t fill) {
  SetSize(width, height);
  std::fill(data_.begin(), data_.end(), fill);
}

void Bitmap24::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // One zero side clears both, so 5 × 0 equals a default bitmap.
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  data_.resize(Stride() * static_cast<size_t>(height_));
}

void Bitmap24::Fill(uint8_t blue, uint8_t green, uint8_t red) {
  if (blue == green && green == red) {
    std::fill(data_.begin(), data_.end(), blue);
    return;
  }
  for (size_t i = 0; i + 2 < data_.size(); i += 3) {
    data_[i] = blue;
    data_[i + 1] = green;
    data_[i + 2] = red;
  }
}

void Bitmap24::Draw(const Bitmap24& source, int x, int y) {
  // Clipped to the target: a source 5 wide at x = -2 fills columns 0 to 2, read from its column 2
  // on.
  const int x0 = std::max(0, x), x1 = std::min(width_, x + source.Width());
  const int y0 = std::max(0, y), y1 = std::min(height_, y + source.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
  for (int ty = y0; ty < y1; ++ty)
    std::memcpy(Row(ty) + static_cast<size_t>(x0) * 3, source.Row(ty - y) + static_cast<size_t>(x0 - x) * 3, bytes);
}

}  // namespace kav
