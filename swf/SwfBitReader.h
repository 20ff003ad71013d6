#pragma once
// Reading SWF bit fields and little-endian values, never past the end.
#include <cstddef>
#include <cstdint>

namespace kav {

class TBitReader {
 public:
  TBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool GetBits(int n, uint32_t& out);  // unsigned, most significant first
  bool GetSBits(int n, int32_t& out);  // two's complement
  void Align() { bit_ = 0, pos_ += (bitPending_ ? 1 : 0), bitPending_ = false; }
  bool GetU8(uint8_t& v);
  bool GetU16(uint16_t& v);
  bool GetU32(uint32_t& v);
  size_t Position() const { return pos_ + (bitPending_ ? 1 : 0); }
  // Moves to byte `n` past the current byte boundary, no further than the end.
  void Skip(size_t n) {
    Align();
    pos_ = n > size_ - pos_ ? size_ : pos_ + n;
  }
  size_t Remaining() const { return size_ > Position() ? size_ - Position() : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  int bit_ = 0;
  bool bitPending_ = false;
};

}  // namespace kav
