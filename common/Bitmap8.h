#pragma once
// A grey picture, one byte per pixel, rows top to bottom, tightly packed: the
// overlay's pictures, a third of the memory of a grey Bitmap24 and read as one
// contiguous stream by composition.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Bitmap24.h"

namespace kav {

class Bitmap8 {
 public:
  Bitmap8() = default;
  Bitmap8(int width, int height, uint8_t fill = 255) {
    SetSize(width, height);
    Fill(fill);
  }
  // A grey Bitmap24's red channel (its three are equal); implicit so that a
  // grey picture may be handed over in either form.
  Bitmap8(const Bitmap24& grey) {  // NOLINT(google-explicit-constructor)
    SetSize(grey.Width(), grey.Height());
    const uint8_t* s = grey.Data();
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = s[i * 3 + 2];
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  uint8_t* Row(int y) { return data_.data() + static_cast<size_t>(width_) * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return data_.data() + static_cast<size_t>(width_) * static_cast<size_t>(y); }
  uint8_t* Data() { return data_.data(); }
  const uint8_t* Data() const { return data_.data(); }
  size_t Size() const { return data_.size(); }

  void SetSize(int width, int height) {
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width > 0 && height > 0 ? height : 0;
    data_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  }
  void Fill(uint8_t value) { std::fill(data_.begin(), data_.end(), value); }

  // The same grey in all three channels.
  Bitmap24 ToBitmap24() const {
    Bitmap24 out(width_, height_);
    uint8_t* t = out.Data();
    for (size_t i = 0; i < data_.size(); ++i) t[i * 3] = t[i * 3 + 1] = t[i * 3 + 2] = data_[i];
    return out;
  }

  bool operator==(const Bitmap8& other) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> data_;
};

}  // namespace kav
