#pragma once
// Bit packing and file framing of uncompressed SWF movies.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kav {

using TByteStream = std::vector<uint8_t>;

// Errors of the SWF writer that a caller must show (bad picture, unwritable file).
class ESWFError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 0 for 0, otherwise the smallest c with u < 2^c.
int UnsignedBitCount(uint32_t u);
// 0 for 0, otherwise the unsigned count of |v| plus the sign bit.
int SignedBitCount(int32_t v);

class TBitsEngine {
 public:
  explicit TBitsEngine(TByteStream& target) : target_(target) {}

  // Appends the low n bits (0..32) of the value, most significant first.
  void PutBits(int64_t value, int n);
  void PutBit(bool bit) { PutBits(bit ? 1 : 0, 1); }
  void PutByte(uint8_t byte);
  void PutWord(uint16_t word);
  void PutDWord(uint32_t dword);
  void PutBytes(const uint8_t* data, size_t size);
  // Copies `size` bytes from the stream; false when it ends early.
  bool PutStream(std::istream& in, size_t size);
  void FlushBits();
  void PutRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void PutMatrix(bool hasScale, int32_t scaleX, int32_t scaleY, bool hasRotate, int32_t rotateSkew0,
                 int32_t rotateSkew1, int32_t translateX, int32_t translateY);

  uint8_t PendingByte() const { return pendingByte_; }
  int PendingCount() const { return pendingCount_; }

 private:
  TByteStream& target_;
  uint8_t pendingByte_ = 0;
  int pendingCount_ = 0;
};

// Writes the RECORDHEADER (short or long form) and the body of one tag.
void WriteTagRecord(TBitsEngine& be, uint16_t code, const TByteStream& body, bool forceLong = false);

class TBasedSWFStream {
 public:
  TBasedSWFStream(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, double frameRate, bool pixelUnits);
  virtual ~TBasedSWFStream() = default;
  TBasedSWFStream(const TBasedSWFStream&) = delete;
  TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;

  virtual void BuildBody() = 0;

  void SetVersion(uint8_t version) { version_ = version; }
  uint8_t Version() const { return version_; }
  void SetPixelUnits(bool on);
  bool PixelUnits() const { return pixelUnits_; }
  uint8_t UnitFactor() const { return unitFactor_; }
  void SetFrameRate(double rate);
  uint16_t FrameRate() const { return frameRate_; }
  uint16_t FrameCount() const { return frameCount_; }
  int HeaderSize() const;

  void SaveToStream(TByteStream& out);
  // Writes beside the target and renames over it, so a failure keeps an older file.
  void SaveToFile(const std::filesystem::path& path);

  const TByteStream& Body() const { return body_; }

 protected:
  // Signature, version, file length, frame rectangle, rate and count.
  void SaveHeader(TByteStream& out);

  TByteStream body_;
  uint16_t frameCount_ = 0;

 private:
  uint8_t unitFactor_ = 1;
  bool pixelUnits_ = false;
  uint8_t version_ = 5;
  uint32_t fileLength_ = 0;
  int32_t frameLeft_ = 0, frameTop_ = 0, frameRight_ = 0, frameBottom_ = 0;
  uint16_t frameRate_ = 0;
};

}  // namespace kav
