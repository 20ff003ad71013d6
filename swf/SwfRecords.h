#pragma once
// The SWF records this program writes and reads, one type for each, used in
// both directions: Tag() gives the record as a tag, Parse*() reads it back
// from one. The writer of movies, the combiner, the phone template and every
// reader speak these types only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "swf/SWFStreams.h"
#include "swf/SwfBitReader.h"

namespace kav {

// The tag codes of the records below and of the tags the readers look for.
enum SwfTagCode : uint16_t {
  SwfEnd = 0,
  SwfShowFrame = 1,
  SwfDefineShape1 = 2,
  SwfSetBackgroundColor = 9,
  SwfDefineBitsJpeg2 = 21,
  SwfDefineShape2 = 22,
  SwfPlaceObject2Code = 26,
  SwfRemoveObject2 = 28,
  SwfDefineShape3 = 32,
  SwfDefineSprite = 39,
  SwfPlaceObject3Code = 70,
  SwfMetadata = 77,
};

struct SwfTag {
  uint16_t code = 0;
  uint32_t length = 0;
  bool longHeader = false;
  size_t offset = 0;  // of the body within the file, as read
  std::vector<uint8_t> body;

  // The record header (short or long form) and the body.
  void Write(TBitsEngine& be) const { WriteTagRecord(be, code, body, longHeader); }
  static SwfTag Of(uint16_t code, std::vector<uint8_t> body = {});
};

struct SwfRect {
  int nBits = 0;  // as read; the writer takes the fewest that hold every value
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  // The rectangle of two corners, in either order.
  static SwfRect Of(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t Width() const { return xMax - xMin; }
  int32_t Height() const { return yMax - yMin; }
  void Write(TBitsEngine& be) const { be.PutRect(xMin, yMin, xMax, yMax); }
  bool operator==(const SwfRect& o) const {
    return xMin == o.xMin && xMax == o.xMax && yMin == o.yMin && yMax == o.yMax;
  }
};

struct SwfMatrix {
  bool hasScale = false, hasRotate = false;
  int32_t scaleX = 0, scaleY = 0;    // 16.16 fixed point
  int32_t rotate0 = 0, rotate1 = 0;  // 16.16 fixed point
  int32_t translateX = 0, translateY = 0;  // twips
  void Write(TBitsEngine& be) const {
    be.PutMatrix(hasScale, scaleX, scaleY, hasRotate, rotate0, rotate1, translateX, translateY);
  }
  bool operator==(const SwfMatrix&) const = default;
};

struct SwfRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  uint32_t Rgb() const { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }
  bool operator==(const SwfRgba&) const = default;
};

struct SwfFillStyle {
  static constexpr uint8_t Solid = 0x00, ClippedBitmap = 0x41;
  uint8_t type = Solid;
  SwfRgba color;          // a solid fill
  uint16_t bitmapId = 0;  // a bitmap fill (types 0x40 to 0x43)
  SwfMatrix matrix;
  bool IsBitmap() const { return type >= 0x40 && type <= 0x43; }
  bool operator==(const SwfFillStyle&) const = default;
};

struct SwfLineStyle {
  uint16_t width = 0;  // twips
  SwfRgba color;
  bool operator==(const SwfLineStyle&) const = default;
};

struct SwfShapeRecord {
  enum class Kind { StyleChange, StraightEdge, CurvedEdge, End };
  Kind kind = Kind::End;
  // A style change: a move of the pen to (moveX, moveY), the styles chosen by
  // index (0: none), and, with new styles, the styles that replace the shape's.
  bool moveTo = false;
  int32_t moveX = 0, moveY = 0;
  std::optional<uint32_t> fill0, fill1, line;
  bool newStyles = false;
  std::vector<SwfFillStyle> fills;
  std::vector<SwfLineStyle> lines;
  // An edge: its delta (a curve: to its control point, then to its anchor).
  int32_t dx = 0, dy = 0, anchorDx = 0, anchorDy = 0;

  static SwfShapeRecord Move(int32_t x, int32_t y);
  static SwfShapeRecord Line(int32_t dx, int32_t dy);
  bool operator==(const SwfShapeRecord&) const = default;
};

// DefineShape, DefineShape2 or DefineShape3 (colours with alpha).
struct SwfDefineShape {
  uint16_t code = SwfDefineShape3;
  uint16_t shapeId = 0;
  SwfRect bounds;
  std::vector<SwfFillStyle> fills;
  std::vector<SwfLineStyle> lines;
  std::vector<SwfShapeRecord> records;  // the end record is written whether listed or not
  bool ended = false;                   // as read: the end record was there

  SwfTag Tag() const;
  // The straight edges' deltas and the first move, for a reader of simple shapes.
  std::vector<std::pair<int32_t, int32_t>> Edges() const;
  const SwfShapeRecord* FirstStyleChange() const;
  const SwfFillStyle* FirstBitmapFill() const;
};

// PlaceObject2, or PlaceObject3 as read (its class name is kept, its other
// additions are not read).
struct SwfPlaceObject2 {
  static constexpr uint8_t HasClipActions = 0x80, HasClipDepth = 0x40, HasName = 0x20, HasRatio = 0x10,
                           HasColorTransform = 0x08, HasMatrix = 0x04, HasCharacter = 0x02, Move = 0x01;
  uint16_t code = SwfPlaceObject2Code;
  uint8_t flags = 0;
  uint8_t flags3 = 0;  // PlaceObject3's second flag byte
  uint16_t depth = 0;
  std::string className;
  uint16_t characterId = 0;
  size_t characterOffset = 0;  // as read: where the character id lies in the body
  SwfMatrix matrix;
  uint16_t ratio = 0;
  std::string name;

  bool Has(uint8_t flag) const { return (flags & flag) != 0; }
  // Written: the flags, depth, character, matrix and name; no colour transform,
  // ratio or clip (this program never writes them).
  SwfTag Tag() const;
};

struct SwfSprite {
  uint16_t spriteId = 0;
  uint16_t frameCount = 0;
  std::vector<SwfTag> tags;  // its own timeline; the end tag is written whether listed or not
  SwfTag Tag() const;
};

// A picture: DefineBitsJPEG2, the JPEG file as it is.
struct SwfDefineBits {
  uint16_t code = SwfDefineBitsJpeg2;
  uint16_t characterId = 0;
  std::vector<uint8_t> data;
  SwfTag Tag() const;
};

struct SwfSetBackground {
  SwfRgba color;
  SwfTag Tag() const { return SwfTag::Of(SwfSetBackgroundColor, {color.r, color.g, color.b}); }
};

struct SwfFile {
  std::string signature;
  uint8_t version = 0;
  uint32_t fileLength = 0;
  SwfRect frameSize;
  size_t headerSize = 0;
  uint16_t frameRate = 0;  // 8.8 fixed point
  uint16_t frameCount = 0;
  std::vector<SwfTag> tags;
  // An uncompressed file of the header and the tags, ended with an end tag.
  std::vector<uint8_t> Bytes() const;
};

bool ReadRect(TBitReader& r, SwfRect& rect);
bool ReadMatrix(TBitReader& r, SwfMatrix& m);
// Reads records up to the End tag or the end of the data; `baseOffset` is added
// to each tag's offset.
bool ReadTags(const uint8_t* data, size_t size, size_t baseOffset, std::vector<SwfTag>& tags, std::string& error);
bool ParsePlaceObject2(const SwfTag& tag, SwfPlaceObject2& out);
bool ParseDefineSprite(const SwfTag& tag, SwfSprite& out, std::string& error);
bool ParseDefineShape(const SwfTag& tag, SwfDefineShape& out);
bool ParseDefineBits(const SwfTag& tag, SwfDefineBits& out);

}  // namespace kav
