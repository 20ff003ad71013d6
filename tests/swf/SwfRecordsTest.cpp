/*
 * Holds each SWF record type to fixed bytes in both directions. A value is turned into a tag and
 * compared with a hex row, then the same row is parsed and compared with the value field by field,
 * so an error that writer and parser share still shows. Placements and shapes go through tables of
 * rows; sprites, pictures and a whole file follow one by one.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "swf/SwfReader.h"

namespace kav {
using test::Hex;

namespace {

SwfTag Tagged(uint16_t code, const std::string& hex) { return SwfTag::Of(code, Hex(hex)); }

// Sets the styles a record changes. nullopt means that the record leaves that style alone, which
// is not the same as 0, the choice of no style.
SwfShapeRecord Styled(SwfShapeRecord r, std::optional<uint32_t> fill0, std::optional<uint32_t> fill1,
                      std::optional<uint32_t> line) {
  r.fill0 = fill0, r.fill1 = fill1, r.line = line;
  return r;
}

// The flags are given separately from the values and decide what is written: a default matrix
// without HasMatrix takes up no bytes.
SwfPlaceObject2 Placed(uint8_t flags, uint16_t depth, uint16_t id, SwfMatrix matrix = {}, std::string name = {}) {
  SwfPlaceObject2 p;
  p.flags = flags, p.depth = depth, p.characterId = id, p.matrix = matrix, p.name = std::move(name);
  return p;
}

}  // namespace

// Each record type is one type for both directions: a value gives exactly the
// bytes of the row, and the bytes read back give the value.
TEST(SwfRecords, PlacementsWrittenAndReadBack) {
  SwfMatrix moved;
  // The third row packs this move into 0E 51 40: two zero bits for no scale and no rotation, five
  // bits giving a width of 7, then 20 and 40 in 7 bits each. 40 needs 6 bits and a sign.
  moved.translateX = 20, moved.translateY = 40;
  struct Row {
    SwfPlaceObject2 value;
    const char* body;
  };
  const Row rows[] = {
      {Placed(SwfPlaceObject2::HasCharacter, 1, 2), "02 01 00 02 00"},
      {Placed(SwfPlaceObject2::HasCharacter | SwfPlaceObject2::Move, 1, 4), "03 01 00 04 00"},
      {Placed(SwfPlaceObject2::HasName | SwfPlaceObject2::HasMatrix | SwfPlaceObject2::HasCharacter, 2, 3, moved,
              "kav"),
       "26 02 00 03 00 0E 51 40 6B 61 76 00"},
  };
  for (const Row& row : rows) {
    const SwfTag tag = row.value.Tag();
    EXPECT_EQ(tag.code, SwfPlaceObject2Code);
    EXPECT_EQ(tag.body, Hex(row.body)) << row.body;
    SwfPlaceObject2 back;
    ASSERT_TRUE(ParsePlaceObject2(Tagged(SwfPlaceObject2Code, row.body), back)) << row.body;
    EXPECT_EQ(back.flags, row.value.flags);
    EXPECT_EQ(back.depth, row.value.depth);
    EXPECT_EQ(back.characterId, row.value.characterId);
    EXPECT_EQ(back.matrix, row.value.matrix);
    EXPECT_EQ(back.name, row.value.name);
  }
  // Cut anywhere, a placement is refused rather than read past its end.
  const std::vector<uint8_t> whole = Hex(rows[2].body);
  // Lengths 0 to 10 of the 12 bytes are tried, so the cuts fall in the ids, the matrix and the
  // name.
  for (size_t cut = 0; cut + 1 < whole.size(); ++cut) {
    SwfPlaceObject2 back;
    EXPECT_FALSE(ParsePlaceObject2(SwfTag::Of(SwfPlaceObject2Code, {whole.begin(), whole.begin() + long(cut)}), back))
        << cut;
  }
}

TEST(SwfRecords, ShapesWrittenAndReadBack) {
  SwfDefineShape outlined;  // solid red with a black line: a move with both styles, two sides
  outlined.code = SwfDefineShape1;
  outlined.shapeId = 4;
  outlined.bounds = SwfRect::Of(0, 0, 20, 20);
  // This shape type stores colours without alpha, so FF 00 00 is all the row holds, and reading
  // must give 255 back.
  outlined.fills = {{SwfFillStyle::Solid, {0xFF, 0, 0, 255}, 0, {}}};
  outlined.lines = {{20, {0, 0, 0, 255}}};
  // Fill and line numbers count from 1. The move to 0, 0 is still written as a move, with a bit
  // width of 0.
  outlined.records = {Styled(SwfShapeRecord::Move(0, 0), std::nullopt, 1, 1), SwfShapeRecord::Line(20, 0),
                      SwfShapeRecord::Line(0, 20)};
  SwfDefineShape curved;  // no styles, one curve
  curved.code = SwfDefineShape3;
  curved.shapeId = 5;
  SwfShapeRecord curve;
  curve.kind = SwfShapeRecord::Kind::CurvedEdge;
  // All four deltas fit 5 bits: 10 needs four and a sign. Stored is the width less 2, so 3.
  curve.dx = 10, curve.dy = 10, curve.anchorDx = 10, curve.anchorDy = -10;
  curved.records = {curve};
  SwfDefineShape translucent;  // colours with alpha; a style change without a move
  translucent.code = SwfDefineShape3;
  translucent.shapeId = 6;
  translucent.fills = {{SwfFillStyle::Solid, {0x11, 0x22, 0x33, 0x80}, 0, {}}};
  SwfShapeRecord fill0;
  fill0.kind = SwfShapeRecord::Kind::StyleChange;
  // Only fill0 is set, so the record carries neither a move nor the other two styles.
  fill0.fill0 = 1;
  translucent.records = {fill0};
  struct Row {
    // A reference, so the shapes above must outlive the table.
    const SwfDefineShape& value;
    const char* body;
  };
  const Row rows[] = {
      {outlined, "04 00 30 0A 00 A0 01 00 FF 00 00 01 14 00 00 00 00 11 34 1E 82 9A 2A 00"},
      {curved, "05 00 00 00 00 00 8D 4A 55 80"},
      {translucent, "06 00 00 01 00 11 22 33 80 00 10 0A 00"},
  };
  for (const Row& row : rows) {
    const SwfTag tag = row.value.Tag();
    EXPECT_EQ(tag.code, row.value.code);
    EXPECT_EQ(tag.body, Hex(row.body)) << row.body;
    SwfDefineShape back;
    ASSERT_TRUE(ParseDefineShape(Tagged(row.value.code, row.body), back)) << row.body;
    // The end record shows only as this flag; it is not in `records`, which therefore equal the
    // written ones.
    EXPECT_TRUE(back.ended);
    EXPECT_EQ(back.shapeId, row.value.shapeId);
    EXPECT_EQ(back.bounds, row.value.bounds);
    EXPECT_EQ(back.fills, row.value.fills);
    EXPECT_EQ(back.lines, row.value.lines);
    EXPECT_EQ(back.records, row.value.records) << row.body;
  }
  // A gradient is no fill of ours: refused, not misread.
  SwfDefineShape gradient;
  EXPECT_FALSE(ParseDefineShape(Tagged(SwfDefineShape3, "07 00 00 01 10 00 00 00 00"), gradient));
}

TEST(SwfRecords, SpritesPicturesAndWholeFilesWrittenAndReadBack) {
  const SwfSprite sprite{7, 1, {SwfTag::Of(SwfShowFrame)}};
  // 40 00 is the show tag, code 1 × 64 with no body. The 00 00 after it is the end tag, which the
  // writer adds and the reader lists, so one tag in gives two back.
  EXPECT_EQ(sprite.Tag().body, Hex("07 00 01 00 40 00 00 00"));
  SwfSprite spriteBack;
  std::string error;
  ASSERT_TRUE(ParseDefineSprite(sprite.Tag(), spriteBack, error)) << error;
  EXPECT_EQ(spriteBack.spriteId, 7);
  EXPECT_EQ(spriteBack.frameCount, 1);
  ASSERT_EQ(spriteBack.tags.size(), 2u);  // the frame and the end
  EXPECT_EQ(spriteBack.tags[0].code, SwfShowFrame);

  const SwfDefineBits picture{SwfDefineBitsJpeg2, 8, Hex("FF D8 FF D9")};
  EXPECT_EQ(picture.Tag().body, Hex("08 00 FF D8 FF D9"));
  SwfDefineBits pictureBack;
  ASSERT_TRUE(ParseDefineBits(picture.Tag(), pictureBack));
  EXPECT_EQ(pictureBack.characterId, 8);
  EXPECT_EQ(pictureBack.data, picture.data);

  SwfFile file;
  file.version = 6;
  file.frameSize = SwfRect::Of(0, 0, 20, 20);
  file.frameRate = 12 << 8;
  file.frameCount = 1;
  file.tags = {SwfSetBackground{{0x2B, 0x3A, 0x55, 255}}.Tag(), SwfTag::Of(SwfShowFrame)};
  const std::vector<uint8_t> bytes = file.Bytes();
  // The length 0x19 = 25 counts the whole file, header included, and is worked out while writing.
  // The rate 12 << 8 appears as 00 0C, low byte first. 43 02 is 9 × 64 + 3, the background tag
  // with its three colour bytes.
  EXPECT_EQ(bytes, Hex("46 57 53 06 19 00 00 00 30 0A 00 A0 00 0C 01 00 43 02 2B 3A 55 40 00 00 00"));
  SwfFile back;
  ASSERT_TRUE(ReadSwf(bytes, back, error)) << error;
  EXPECT_EQ(back.frameSize, file.frameSize);
  EXPECT_EQ(back.frameRate, file.frameRate);
  // The two tags given and the end tag that Bytes adds.
  ASSERT_EQ(back.tags.size(), 3u);
  EXPECT_EQ(back.tags[0].body, Hex("2B 3A 55"));
}

}  // namespace kav
