#pragma once
// Reads SWF files (plain, or zlib-compressed "CWS"): the header, the tag list,
// sprites' own tag lists, and the bodies of the tags this program writes or
// combines. Every malformed input gives `false` with a reason, never a read
// past the end.
#include <cstdint>
#include <string>
#include <vector>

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

struct SwfRect {
  int nBits = 0;
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

struct SwfMatrix {
  bool hasScale = false, hasRotate = false;
  int32_t scaleX = 0, scaleY = 0, rotate0 = 0, rotate1 = 0, translateX = 0, translateY = 0;
};

struct SwfTag {
  uint16_t code = 0;
  uint32_t length = 0;
  bool longHeader = false;
  size_t offset = 0;  // of the body within the file
  std::vector<uint8_t> body;
};

struct SwfFile {
  std::string signature;
  uint8_t version = 0;
  uint32_t fileLength = 0;
  SwfRect frameSize;
  size_t headerSize = 0;
  uint16_t frameRate = 0;
  uint16_t frameCount = 0;
  std::vector<SwfTag> tags;
};

// The largest movie the reader inflates; a compressed file claiming more is refused.
constexpr uint32_t MaxSwfLength = 256u << 20;

bool ReadSwf(const std::vector<uint8_t>& bytes, SwfFile& out, std::string& error);
// Reads records up to the End tag or the end of the data; `baseOffset` is added
// to each tag's offset.
bool ReadTags(const uint8_t* data, size_t size, size_t baseOffset, std::vector<SwfTag>& tags, std::string& error);
bool ReadSwfFile(const std::string& path, SwfFile& out, std::string& error);

bool ReadRect(TBitReader& r, SwfRect& rect);
bool ReadMatrix(TBitReader& r, SwfMatrix& m);

struct SwfPlaceObject2 {
  uint8_t flags = 0;
  uint16_t depth = 0;
  uint16_t characterId = 0;
};
bool ParsePlaceObject2(const SwfTag& tag, SwfPlaceObject2& out);

struct SwfSprite {
  uint16_t spriteId = 0;
  uint16_t frameCount = 0;
  std::vector<SwfTag> tags;
};
bool ParseDefineSprite(const SwfTag& tag, SwfSprite& out, std::string& error);

struct SwfShapeEdge {
  int32_t dx = 0, dy = 0;
};
struct SwfDefineShape {
  uint16_t shapeId = 0;
  SwfRect bounds;
  struct Fill {
    uint8_t type = 0;
    uint16_t bitmapId = 0;
    SwfMatrix matrix;
  };
  std::vector<Fill> fills;
  uint8_t lineStyles = 0;
  uint32_t fillStyle1 = 0;
  int32_t moveX = 0, moveY = 0;
  std::vector<SwfShapeEdge> edges;
  bool ended = false;
};
bool ParseDefineShape(const SwfTag& tag, SwfDefineShape& out);

}  // namespace kav
