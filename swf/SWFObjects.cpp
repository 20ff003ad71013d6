/*
 * Turns tag objects into bytes. WriteRecord has the derived class fill a separate buffer through
 * WriteBody, then puts a header with code and length in front of it. Inside a shape, fills and
 * shape records write themselves into the same bit stream, and the shape first tells its style
 * changes how wide the style indexes are.
 */
#include "swf/SWFObjects.h"

#include <algorithm>
#include <cstdlib>

namespace kav {

void TSWFObject::WriteRecord(TBitsEngine& be) {
  // The header states the length, so the body must be complete before anything reaches `be`.
  // Nothing here flushes bodyWriter, so a WriteBody that ends on loose bits has to flush them
  // itself.
  TByteStream body;
  TBitsEngine bodyWriter(body);
  WriteBody(bodyWriter);
  BodySize = static_cast<uint32_t>(body.size());
  WriteTagRecord(be, TagCode, body);
}

void TSWFDataObject::WriteData(TBitsEngine& be) {
  // A callback takes precedence, and Data is then ignored.
  if (OnDataWrite)
    OnDataWrite(be);
  else
    be.PutBytes(Data.data(), Data.size());
}

void TSWFDefineBits::WriteBody(TBitsEngine& be) {
  be.PutWord(CharacterId);
  WriteData(be);
}

// Accepts opposite corners in either order, so Width and Height do not come out negative.
void TSWFRect::Set(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Xmin = std::min(left, right);
  Xmax = std::max(left, right);
  Ymin = std::min(top, bottom);
  Ymax = std::max(top, bottom);
}

void TSWFMatrix::Write(TBitsEngine& be) const {
  be.PutMatrix(HasScale, ScaleX, ScaleY, HasRotate, RotateSkew0, RotateSkew1, TranslateX, TranslateY);
}

void TSWFImageFill::WriteBody(TBitsEngine& be) {
  be.PutByte(FillStyleType);
  be.PutWord(BitmapId);
  Matrix.Write(be);
}

void TSWFStraightEdgeRecord::WriteBody(TBitsEngine& be) {
  // An edge without length writes no bits at all.
  if (DeltaX == 0 && DeltaY == 0) return;
  // The width is stored less 2 in four bits, which allows 2 to 17 bits and so deltas up to 65535
  // either way. A delta of 100 needs 8 bits and is stored as 6.
  const int numBits = std::max({SignedBitCount(DeltaX), SignedBitCount(DeltaY), 2});
  be.PutBit(true);  // TypeFlag: edge
  be.PutBit(true);  // StraightFlag
  be.PutBits(numBits - 2, 4);
  if (DeltaX != 0 && DeltaY != 0) {
    be.PutBit(true);  // GeneralLineFlag
    be.PutBits(DeltaX, numBits);
    be.PutBits(DeltaY, numBits);
  } else {
    be.PutBit(false);
    // A straight horizontal or vertical edge needs one flag and one delta instead of two deltas.
    const bool vertical = DeltaX == 0;
    be.PutBit(vertical);
    be.PutBits(vertical ? DeltaY : DeltaX, numBits);
  }
}

void TSWFStyleChangeRecord::WriteBody(TBitsEngine& be) {
  // Without any style flag the record must still not read as an end record.
  const bool moveTo = StateMoveTo || !(StateFillStyle0 || StateFillStyle1 || StateLineStyle);
  be.PutBit(false);
  be.PutBit(StateNewStyles);
  be.PutBit(StateLineStyle);
  be.PutBit(StateFillStyle1);
  be.PutBit(StateFillStyle0);
  be.PutBit(moveTo);
  if (moveTo) {
    // A move to 0,0 has a width of 0, so five zero bits are all that is written.
    const int moveBits = std::max(SignedBitCount(DeltaX), SignedBitCount(DeltaY));
    be.PutBits(moveBits, 5);
    be.PutBits(DeltaX, moveBits);
    be.PutBits(DeltaY, moveBits);
  }
  if (StateFillStyle0) be.PutBits(FillStyle0, NumFillBits);
  if (StateFillStyle1) be.PutBits(FillStyle1, NumFillBits);
  if (StateLineStyle) be.PutBits(LineStyle, NumLineBits);
}

void TSWFDefineShape::WriteBody(TBitsEngine& be) {
  be.PutWord(ShapeId);
  be.PutRect(ShapeBounds.Xmin, ShapeBounds.Ymin, ShapeBounds.Xmax, ShapeBounds.Ymax);
  const size_t fills = FillStyles.size();
  // The byte 255 announces a 16-bit count, so 255 fills already need the long form.
  if (fills < 255) {
    be.PutByte(static_cast<uint8_t>(fills));
  } else {
    be.PutByte(0xFF);
    be.PutWord(static_cast<uint16_t>(fills));
  }
  for (auto& fill : FillStyles) fill->WriteBody(be);
  be.PutByte(static_cast<uint8_t>(LineStyleCount));
  // Indexes run from 0 to the number of fills: one fill takes 1 bit, two or three take 2.
  const int numFillBits = UnsignedBitCount(static_cast<uint32_t>(fills));
  const int numLineBits = UnsignedBitCount(static_cast<uint32_t>(LineStyleCount));
  be.PutBits(numFillBits, 4);
  be.PutBits(numLineBits, 4);
  for (size_t i = 0; i < ShapeRecords.size(); ++i) {
    TSWFShapeRecord& record = *ShapeRecords[i];
    if (record.Kind == TShapeRecordKind::StyleChange) {
      auto& style = static_cast<TSWFStyleChangeRecord&>(record);
      style.NumFillBits = numFillBits;
      style.NumLineBits = numLineBits;
      if (!style.StateNewStyles) {
        // With no styles an index has no bits, so the flag that announces it is cleared too.
        if (numFillBits == 0) style.StateFillStyle0 = style.StateFillStyle1 = false;
        if (numLineBits == 0) style.StateLineStyle = false;
      }
    }
    const bool last = i + 1 == ShapeRecords.size();
    // An end record in the middle of the list is skipped, since it would cut the shape short for a
    // reader.
    if (record.Kind != TShapeRecordKind::End || last) record.WriteBody(be);
  }
  if (ShapeRecords.empty() || ShapeRecords.back()->Kind != TShapeRecordKind::End) be.PutBits(0, 6);
  be.FlushBits();
}

void TSWFPlaceObject2::WriteBody(TBitsEngine& be) {
  const bool flags[8] = {PlaceFlagHasClipActions, PlaceFlagHasClipDepth,      PlaceFlagHasName,
                         PlaceFlagHasRatio,       PlaceFlagHasColorTransform, PlaceFlagHasMatrix,
                         PlaceFlagHasCharacter,   PlaceFlagMove};
  uint8_t byte = 0;
  // The first entry becomes the highest bit; a character with a matrix gives 0x06. The fields
  // below must follow in the order the format sets.
  for (bool f : flags) byte = static_cast<uint8_t>((byte << 1) | (f ? 1 : 0));
  be.PutByte(byte);
  be.PutWord(Depth);
  if (PlaceFlagHasCharacter) be.PutWord(CharacterId);
  if (PlaceFlagHasMatrix) {
    Matrix.Write(be);
    be.FlushBits();
  }
  if (PlaceFlagHasName) {
    be.PutBytes(reinterpret_cast<const uint8_t*>(Name.data()), Name.size());
    // The name ends with a zero byte instead of carrying a length.
    be.PutByte(0);
  }
}

}  // namespace kav
