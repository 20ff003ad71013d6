/*
 * Writes values of any bit width into a growing byte buffer, and wraps a finished body in the SWF
 * file header. TBitsEngine holds up to seven pending bits; words, raw bytes and streams first pad
 * these to a whole byte, while PutByte does not. WriteTagRecord puts the code and length before a
 * tag's bytes. TBasedSWFStream keeps the frame in twips, and its save methods expect body_ and
 * frameCount_ to be filled already.
 */
#include "swf/SWFStreams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/AtomicFile.h"
#include "common/Rounding.h"

namespace kav {

// Bits up to the highest one set: 0 gives 0, 1 gives 1, 255 gives 8 and 256 gives 9.
int UnsignedBitCount(uint32_t u) {
  int c = 0;
  while (c < 32 && (static_cast<uint64_t>(u) >> c) != 0) ++c;
  return c;
}

// Bits of the magnitude plus one for the sign: 5 and -5 both give 4. The 64-bit step is needed
// because the lowest int32_t has no positive counterpart.
int SignedBitCount(int32_t v) {
  if (v == 0) return 0;
  return UnsignedBitCount(static_cast<uint32_t>(std::llabs(static_cast<int64_t>(v)))) + 1;
}

void TBitsEngine::PutBits(int64_t value, int n) {
  if (n <= 0) return;
  // Keeps the low n bits, which for a negative value is its two's complement form in that width.
  const uint64_t bits = static_cast<uint64_t>(value) & ((n >= 64) ? ~0ull : ((1ull << n) - 1));
  const int total = pendingCount_ + n;
  if (total < 8) {
    pendingByte_ = static_cast<uint8_t>((pendingByte_ << n) | bits);
    pendingCount_ = total;
    return;
  }
  // The highest bits go out first. With 101 pending, seven more bits 1100110 make 1011100110; the
  // byte 10111001 is written and 10 stays pending.
  const uint64_t acc = (static_cast<uint64_t>(pendingByte_) << n) | bits;
  const int rest = total % 8;
  for (int shift = total - 8; shift >= rest; shift -= 8) target_.push_back(static_cast<uint8_t>(acc >> shift));
  pendingByte_ = static_cast<uint8_t>(acc & ((1u << rest) - 1));
  pendingCount_ = rest;
}

// Continues at the current bit position, so the byte may straddle two bytes of the buffer.
void TBitsEngine::PutByte(uint8_t byte) {
  if (pendingCount_ == 0)
    target_.push_back(byte);
  else
    PutBits(byte, 8);
}

// The low byte goes first, unlike the bit fields, which start with their highest bit.
void TBitsEngine::PutWord(uint16_t word) {
  FlushBits();
  target_.push_back(static_cast<uint8_t>(word));
  target_.push_back(static_cast<uint8_t>(word >> 8));
}

void TBitsEngine::PutDWord(uint32_t dword) {
  FlushBits();
  for (int i = 0; i < 4; ++i) target_.push_back(static_cast<uint8_t>(dword >> (8 * i)));
}

void TBitsEngine::PutBytes(const uint8_t* data, size_t size) {
  FlushBits();
  target_.insert(target_.end(), data, data + size);
}

// Reads straight into the buffer without a temporary copy. If fewer than `size` bytes arrive, the
// buffer is cut back to its length before the read.
bool TBitsEngine::PutStream(std::istream& in, size_t size) {
  FlushBits();
  const size_t start = target_.size();
  target_.resize(start + size);
  if (!in.read(reinterpret_cast<char*>(target_.data() + start), static_cast<std::streamsize>(size))) {
    target_.resize(start);
    return false;
  }
  return true;
}

void TBitsEngine::FlushBits() {
  // Pads with zero bits up to the next byte; at a byte boundary nothing is added.
  if (pendingCount_ > 0) PutBits(0, 8 - pendingCount_);
  pendingByte_ = 0;
  pendingCount_ = 0;
}

void TBitsEngine::PutRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t xMin = std::min(left, right), xMax = std::max(left, right);
  const int32_t yMin = std::min(top, bottom), yMax = std::max(top, bottom);
  int nBits = 0;
  // All four values share one width, so the widest decides. A frame of 12800 by 9600 twips from
  // 0,0 needs 15 bits each: 5 + 4 * 15 = 65 bits, padded to 9 bytes.
  for (int32_t v : {xMin, xMax, yMin, yMax}) nBits = std::max(nBits, SignedBitCount(v));
  PutBits(nBits, 5);
  for (int32_t v : {xMin, xMax, yMin, yMax}) PutBits(v, nBits);
  FlushBits();
}

void TBitsEngine::PutMatrix(bool hasScale, int32_t scaleX, int32_t scaleY, bool hasRotate, int32_t rotateSkew0,
                            int32_t rotateSkew1, int32_t translateX, int32_t translateY) {
  auto pair = [this](int32_t a, int32_t b) {
    const int n = std::max(SignedBitCount(a), SignedBitCount(b));
    PutBits(n, 5);
    PutBits(a, n);
    PutBits(b, n);
  };
  PutBit(hasScale);
  if (hasScale) pair(scaleX, scaleY);
  PutBit(hasRotate);
  if (hasRotate) pair(rotateSkew0, rotateSkew1);
  // The translation has no flag of its own. When both parts are 0, a width of 0 stands for it.
  const int n = std::max(SignedBitCount(translateX), SignedBitCount(translateY));
  PutBits(n, 5);
  if (n > 0) {
    PutBits(translateX, n);
    PutBits(translateY, n);
  }
  FlushBits();
}

void WriteTagRecord(TBitsEngine& be, uint16_t code, const TByteStream& body, bool forceLong) {
  const size_t length = body.size();
  const bool alwaysLong = forceLong || code == 20 || code == 36 || code == 60;
  // The low six bits of the word hold the length, and 63 there means that a 32-bit length follows,
  // so 62 is the longest short form. Code 21 with 1000 bytes gives 21 * 64 + 63 = 1407, then 1000.
  if (length <= 62 && !alwaysLong) {
    be.PutWord(static_cast<uint16_t>(code * 64 + length));
  } else {
    be.PutWord(static_cast<uint16_t>(code * 64 + 63));
    be.PutDWord(static_cast<uint32_t>(length));
  }
  be.PutBytes(body.data(), body.size());
}

TBasedSWFStream::TBasedSWFStream(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, double frameRate,
                                 bool pixelUnits) {
  // Must come first, as the frame edges below are multiplied by the factor it sets.
  SetPixelUnits(pixelUnits);
  frameLeft_ = xMin * unitFactor_;
  frameTop_ = yMin * unitFactor_;
  frameRight_ = xMax * unitFactor_;
  frameBottom_ = yMax * unitFactor_;
  SetFrameRate(frameRate);
}

// A pixel is 20 twips. Calling this later does not rescale a frame that is already stored.
void TBasedSWFStream::SetPixelUnits(bool on) {
  pixelUnits_ = on;
  unitFactor_ = on ? 20 : 1;
}

void TBasedSWFStream::SetFrameRate(double rate) {
  const long double whole = std::trunc(static_cast<long double>(rate));
  const long double frac = static_cast<long double>(rate) - whole;
  // The rate is stored in 1/256 steps: 12.5 gives 12 * 256 + 128 = 3200.
  frameRate_ = static_cast<uint16_t>(static_cast<int>(whole) * 256 + RoundHalfEven(frac * 256));
}

int TBasedSWFStream::HeaderSize() const {
  int nBits = 0;
  for (int32_t v : {frameLeft_, frameTop_, frameRight_, frameBottom_}) nBits = std::max(nBits, SignedBitCount(v));
  // The 12 fixed bytes are 8 before the rectangle and 4 after it; the rest rounds the rectangle's
  // bits up to bytes. It must match what PutRect writes, or the stored file length is wrong.
  return 12 + (5 + 4 * nBits + 7) / 8;
}

void TBasedSWFStream::SaveHeader(TByteStream& out) {
  // The length covers the header as well as the body, so the body must be final here.
  fileLength_ = static_cast<uint32_t>(body_.size() + HeaderSize());
  out.insert(out.end(), {'F', 'W', 'S', version_});
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(fileLength_ >> (8 * i)));
  TBitsEngine be(out);
  be.PutRect(frameLeft_, frameTop_, frameRight_, frameBottom_);
  be.PutWord(frameRate_);
  be.PutWord(frameCount_);
}

void TBasedSWFStream::SaveToStream(TByteStream& out) {
  out.reserve(out.size() + body_.size() + static_cast<size_t>(HeaderSize()));
  SaveHeader(out);
  out.insert(out.end(), body_.begin(), body_.end());
}

void TBasedSWFStream::SaveToFile(const std::filesystem::path& path) {
  TByteStream header;
  SaveHeader(header);
  auto view = [](const TByteStream& b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); };
  std::string error;
  // Header and body are passed as two views, which spares a joined copy of a large body.
  if (!WriteFileAtomic(path, {view(header), view(body_)}, error)) throw ESWFError(error);
}

}  // namespace kav
