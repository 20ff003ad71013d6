/*
 * Models SWF tags as objects that know how to write themselves. TBasedSWFObject is the common
 * interface of a movie's list; TSWFObject adds the tag code and leaves only the body to its
 * subclasses. A shape owns its fills and its drawing records, which are not tags and write
 * straight into the shape's body. Records refer to each other by 16-bit character ids, not by
 * pointers, so ids must be settled before writing.
 */
#pragma once
// SWF tag records and the value classes inside them. Only what this program
// writes: JPEG pictures, bitmap-filled shapes, placements, frame ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/SWFStreams.h"

namespace kav {

class TBasedSWFObject {
 public:
  // Virtual because objects are owned and destroyed through pointers to this base.
  virtual ~TBasedSWFObject() = default;
  virtual int ObjectLevel() const = 0;
  // The lowest SWF version that can hold the object; the movie takes the highest of its own and
  // these.
  virtual int RequiredVersion() const { return 1; }
  virtual void WriteRecord(TBitsEngine& be) = 0;
};

// A tag record: the header-plus-body writer around WriteBody.
class TSWFObject : public TBasedSWFObject {
 public:
  // The code goes into the tag header and may still be changed until WriteRecord runs.
  explicit TSWFObject(uint16_t tagCode) : TagCode(tagCode) {}
  int ObjectLevel() const override { return 0; }
  void WriteRecord(TBitsEngine& be) override;
  virtual void WriteBody(TBitsEngine& be) = 0;

  uint16_t TagCode;
  uint32_t BodySize = 0;  // length of the body last written
};

// Ends a frame. With an empty body it is just the word 64, code 1 times 64. BuildBody counts
// objects of this type for the header's frame count.
class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame() : TSWFObject(1) {}
  void WriteBody(TBitsEngine&) override {}
};

// When it stands last in the list, BuildBody adds no end tag of its own.
class TSWFEnd : public TSWFObject {
 public:
  TSWFEnd() : TSWFObject(0) {}
  void WriteBody(TBitsEngine&) override {}
};

// Either a block of data or a callback that writes it.
class TSWFDataObject : public TSWFObject {
 public:
  using TSWFObject::TSWFObject;
  TByteStream Data;
  // Runs during WriteRecord, not when it is set, so whatever it captures must live until then.
  std::function<void(TBitsEngine&)> OnDataWrite;

 protected:
  void WriteData(TBitsEngine& be);
};

class TSWFImageTag : public TSWFDataObject {
 public:
  using TSWFDataObject::TSWFDataObject;
  uint16_t CharacterId = 0;
};

class TSWFDefineBits : public TSWFImageTag {
 public:
  TSWFDefineBits() : TSWFImageTag(6) {}
  void WriteBody(TBitsEngine& be) override;

 protected:
  // Lets a subclass reuse the body layout, id first and then the data, under another tag code.
  explicit TSWFDefineBits(uint16_t code) : TSWFImageTag(code) {}
};

// The JPEG file is embedded exactly as it is (its own start and end markers).
class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
 public:
  TSWFDefineBitsJPEG2() : TSWFDefineBits(21) {}
  int RequiredVersion() const override { return 2; }
};

// Set keeps each minimum at or below its maximum; writing to the fields directly bypasses that.
struct TSWFRect {
  int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
  void Set(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t Width() const { return Xmax - Xmin; }
  int32_t Height() const { return Ymax - Ymin; }
};

struct TSWFMatrix {
  // Without this flag the scale fields are not written, whatever they hold.
  bool HasScale = false;
  // The value 65536 stands for a factor of 1.
  int32_t ScaleX = 0, ScaleY = 0;  // 16.16 fixed point
  bool HasRotate = false;
  int32_t RotateSkew0 = 0, RotateSkew1 = 0;
  int32_t TranslateX = 0, TranslateY = 0;  // twips
  void Write(TBitsEngine& be) const;
};

class TSWFFillStyle {
 public:
  explicit TSWFFillStyle(uint8_t type) : FillStyleType(type) {}
  virtual ~TSWFFillStyle() = default;
  virtual void WriteBody(TBitsEngine& be) = 0;
  uint8_t FillStyleType;
};

class TSWFImageFill : public TSWFFillStyle {
 public:
  TSWFImageFill() : TSWFFillStyle(0x41) {}
  void WriteBody(TBitsEngine& be) override;
  // Character id of the picture, whose tag must come earlier in the movie than the shape.
  uint16_t BitmapId = 0;
  TSWFMatrix Matrix;
};

// Code casts a record by its Kind without a run-time check, so Kind must match the real class.
enum class TShapeRecordKind { End = 0, StyleChange = 1, StraightEdge = 2 };

class TSWFShapeRecord {
 public:
  explicit TSWFShapeRecord(TShapeRecordKind kind) : Kind(kind) {}
  virtual ~TSWFShapeRecord() = default;
  virtual void WriteBody(TBitsEngine& be) = 0;
  TShapeRecordKind Kind;
};

class TSWFEndShapeRecord : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() : TSWFShapeRecord(TShapeRecordKind::End) {}
  // Six zero bits: a style change with no flag set would look the same, which is why that record
  // avoids it.
  void WriteBody(TBitsEngine& be) override { be.PutBits(0, 6); }
};

class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord() : TSWFShapeRecord(TShapeRecordKind::StraightEdge) {}
  void WriteBody(TBitsEngine& be) override;
  int32_t DeltaX = 0, DeltaY = 0;

 protected:
  // For the style change, which inherits the deltas but must not be taken for an edge.
  explicit TSWFStraightEdgeRecord(TShapeRecordKind kind) : TSWFShapeRecord(kind) {}
};

// Its two deltas serve as MoveDeltaX and MoveDeltaY.
class TSWFStyleChangeRecord : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() : TSWFStraightEdgeRecord(TShapeRecordKind::StyleChange) {}
  void WriteBody(TBitsEngine& be) override;
  bool StateNewStyles = false, StateLineStyle = false, StateFillStyle1 = false, StateFillStyle0 = false,
       StateMoveTo = false;
  // Indexes count from 1, and 0 means no style.
  uint32_t FillStyle0 = 0, FillStyle1 = 0, LineStyle = 0;
  // Filled in by TSWFDefineShape::WriteBody just before the record is written; values set earlier
  // are overwritten.
  int NumFillBits = 0, NumLineBits = 0;
};

class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() : TSWFObject(2) {}
  void WriteBody(TBitsEngine& be) override;

  uint16_t ShapeId = 0;
  TSWFRect ShapeBounds;
  // The order matters: position in this list plus 1 is the index that style changes use.
  std::vector<std::unique_ptr<TSWFFillStyle>> FillStyles;
  int LineStyleCount = 0;  // no line styles are ever written here
  std::vector<std::unique_ptr<TSWFShapeRecord>> ShapeRecords;
  // Kept in step with the tag code by TFlashShape::WriteRecord.
  bool Alpha = false;

 protected:
  explicit TSWFDefineShape(uint16_t code) : TSWFObject(code) {}
};

class TSWFDefineShape3 : public TSWFDefineShape {
 public:
  TSWFDefineShape3() : TSWFDefineShape(32) { Alpha = true; }
};

class TSWFBasedPlaceObject : public TSWFObject {
 public:
  using TSWFObject::TSWFObject;
};

class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject2() : TSWFBasedPlaceObject(26) {}
  void WriteBody(TBitsEngine& be) override;

  // Written for each placement, whatever the flags say.
  uint16_t Depth = 0;
  uint16_t CharacterId = 0;
  TSWFMatrix Matrix;  // written with PlaceFlagHasMatrix
  std::string Name;   // written with PlaceFlagHasName
  // Each flag is one bit of the tag's first byte. CharacterId, Matrix and Name are left out when
  // theirs is off, even if they hold a value.
  bool PlaceFlagHasClipActions = false, PlaceFlagHasClipDepth = false, PlaceFlagHasName = false,
       PlaceFlagHasRatio = false, PlaceFlagHasColorTransform = false, PlaceFlagHasMatrix = false,
       PlaceFlagHasCharacter = false, PlaceFlagMove = false;
  uint8_t SWFVersion = 3;
};

}  // namespace kav
