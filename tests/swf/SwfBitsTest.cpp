/*
 * Pins the bytes the SWF writers produce, from bit counts and rectangles up to tag headers, the
 * file header, placements and shape edges. The writers append through a TBitsEngine to a byte
 * stream, which is compared with hex text. Bits fill a byte from the top while words are stored
 * low byte first, so both orders meet within one record. Coordinates are written in twips, 20 to a
 * pixel.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "swf/FlashObjects.h"
#include "swf/SWFStreams.h"

namespace kav {

using test::Hex;

TEST(SwfBits, BitCounts) {
  EXPECT_EQ(UnsignedBitCount(0), 0);
  EXPECT_EQ(UnsignedBitCount(1), 1);
  EXPECT_EQ(UnsignedBitCount(10000), 14);
  EXPECT_EQ(UnsignedBitCount(0xFFFFFFFFu), 32);
  // A signed value needs a sign bit besides its digits: 10000 takes 14 bits unsigned but 15
  // signed, and -5 is 1011.
  EXPECT_EQ(SignedBitCount(0), 0);
  EXPECT_EQ(SignedBitCount(-5), 4);
  EXPECT_EQ(SignedBitCount(10000), 15);
  EXPECT_EQ(SignedBitCount(50000), 17);
}

TEST(SwfBits, RectBytes) {
  struct Case {
    int32_t l, t, r, b;
    const char* bytes;
  };
  // A rectangle is a five-bit width, then xMin, xMax, yMin and yMax in that many bits. For 10000 x
  // 7500 the width is 15, so 5 + 4 * 15 = 65 bits pad to 9 bytes, the first being 01111 000 = 78.
  const Case cases[] = {
      {0, 0, 10000, 7500, "78 00 04 E2 00 00 0E A6 00"},  // 500 x 375 pixels
      {0, 0, 0, 0, "00"},
      {0, 0, 50000, 50000, "88 00 01 86 A0 00 00 61 A8 00"},  // 2500 x 2500 pixels: Nbits 17
      {10000, 7500, 0, 0, "78 00 04 E2 00 00 0E A6 00"},      // corners given the other way round
  };
  for (const auto& c : cases) {
    TByteStream out;
    TBitsEngine be(out);
    be.PutRect(c.l, c.t, c.r, c.b);
    EXPECT_EQ(out, Hex(c.bytes)) << c.r << "x" << c.b;
  }
}

TEST(SwfBits, BytesContinueTheBitSequenceWordsStartOnAByte) {
  TByteStream out;
  TBitsEngine be(out);
  be.PutBits(0b101, 3);
  be.PutByte(0xFF);  // continues after the three bits
  // 101 and eight ones give 10111111 with 111 left over, which the padding before the word turns
  // into E0.
  EXPECT_EQ(out, Hex("BF"));
  EXPECT_EQ(be.PendingCount(), 3);
  be.PutWord(0x1234);  // pads the pending bits first
  EXPECT_EQ(out, Hex("BF E0 34 12"));
  be.PutDWord(0x01020304);
  EXPECT_EQ(out, Hex("BF E0 34 12 04 03 02 01"));
  be.PutBits(-1, 25);
  be.PutBits(0, 0);
  be.FlushBits();
  // 25 ones are three full bytes and a single bit, padded to 80; the zero-width write adds
  // nothing, so 8 + 4 bytes.
  EXPECT_EQ(out.size(), 12u);
  EXPECT_EQ(out.back(), 0x80);
}

TEST(SwfBits, TagHeaderSwitchesToTheLongFormAbove62Bytes) {
  struct Case {
    uint16_t code;
    size_t length;
    const char* header;
  };
  // The header word is code * 64 + length: 26 * 64 + 62 = 06BE. A length field of 63 announces a
  // four-byte length after the word, so a body of 63 bytes cannot use the short form.
  const Case cases[] = {
      {1, 0, "40 00"},                       // ShowFrame
      {26, 62, "BE 06"},                     // short
      {26, 63, "BF 06 3F 00 00 00"},         // long from 63 on
      {20, 5, "3F 05 05 00 00 00"},          // always long
      {36, 0, "3F 09 00 00 00 00"},
      {60, 1, "3F 0F 01 00 00 00"},
  };
  for (const auto& c : cases) {
    TByteStream out, body(c.length, 0xAB);
    TBitsEngine be(out);
    WriteTagRecord(be, c.code, body);
    const auto header = Hex(c.header);
    ASSERT_EQ(out.size(), header.size() + c.length) << c.code << "/" << c.length;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), out.begin())) << c.code << "/" << c.length;
  }
}

namespace {
class EmptyMovie : public TBasedSWFStream {
 public:
  using TBasedSWFStream::TBasedSWFStream;
  void BuildBody() override { body_ = {0, 0}; }
};
}  // namespace

TEST(SwfBits, FileHeaderFrameRateAndLength) {
  EmptyMovie movie(0, 0, 500, 375, 1.0, true);
  movie.SetVersion(6);
  movie.BuildBody();
  // Signature, version and length take 8 bytes, the rectangle 9, rate and frame count 4. The
  // two-byte End tag brings the file to 23, the hex 17 in its length field.
  EXPECT_EQ(movie.HeaderSize(), 21);
  TByteStream out;
  movie.SaveToStream(out);
  EXPECT_EQ(out, Hex("46 57 53 06 17 00 00 00 78 00 04 E2 00 00 0E A6 00 00 01 00 00 00 00"));

  const std::pair<double, uint16_t> rates[] = {{12.5, 0x0C80}, {1.0, 0x0100}, {24.0, 0x1800}, {0.25, 0x0040}};
  for (auto [rate, fixed] : rates) {
    movie.SetFrameRate(rate);
    EXPECT_EQ(movie.FrameRate(), fixed) << rate;
  }
  EmptyMovie twips(0, 0, 10000, 7500, 1.0, false);  // without pixel units the rectangle is taken as twips
  EXPECT_EQ(twips.HeaderSize(), 21);
  EXPECT_EQ(twips.UnitFactor(), 1);
}

TEST(SwfBits, PlacementFrameAndEndRecords) {
  TFlashMovie movie(0, 0, 10, 10, 1.0, true);
  TFlashShape& a = movie.AddShape();  // id 1
  TFlashShape& b = movie.AddShape();  // id 2
  movie.AddShape();
  TFlashShape& d = movie.AddShape();  // id 4
  (void)a;
  struct Case {
    TFlashIDObject* object;
    bool move;
    const char* bytes;
  };
  // The body is flags, depth 1 and the character id. Flag 02 says that an id follows and 01 marks
  // a move, so 03 replaces the character at that depth.
  const Case cases[] = {{&b, false, "85 06 02 01 00 02 00"}, {&d, true, "85 06 03 01 00 04 00"}};
  for (const auto& c : cases) {
    TFlashPlaceObject place(&movie, c.object, 1);
    place.SetMoveFlag(c.move);
    TByteStream out;
    TBitsEngine be(out);
    place.WriteRecord(be);
    EXPECT_EQ(out, Hex(c.bytes));
  }
  TByteStream out;
  TBitsEngine be(out);
  SwfTag::Of(SwfShowFrame).Write(be);
  SwfTag::Of(SwfEnd).Write(be);
  EXPECT_EQ(out, Hex("40 00 00 00"));
}

TEST(SwfBits, StraightEdgesOfLongSidesAreSplit) {
  struct Case {
    int32_t pixels;
    std::vector<int32_t> twips;
  };
  // An edge holds at most 17 signed bits, 65535 twips: 3276 pixels are 65520 and fit, 3277 are
  // 65540 and split. The pieces of 7000 pixels end at 46667, 93333 and 140000, so rounding never
  // adds up to a drift.
  const Case cases[] = {
      {2500, {50000}},
      {3276, {65520}},
      {3277, {32770, 32770}},
      {7000, {46667, 46666, 46667}},
  };
  for (const auto& c : cases) {
    TFlashMovie movie(0, 0, 10, 10, 1.0, true);
    TFlashShape& shape = movie.AddShape();
    shape.Edges.LineBy(c.pixels, 0);
    auto& records = shape.Record.records;
    ASSERT_EQ(records.size(), 1 + c.twips.size()) << c.pixels;
    int32_t sum = 0;
    for (size_t i = 0; i < c.twips.size(); ++i) {
      const SwfShapeRecord& edge = records[i + 1];
      EXPECT_EQ(edge.dx, c.twips[i]) << c.pixels << " piece " << i;
      sum += edge.dx;
    }
    EXPECT_EQ(sum, c.pixels * 20);
    EXPECT_EQ(shape.Edges.PenX(), c.pixels * 20);
  }
  // 50000 twips fit NumBits 17: 1 1 (17 - 2 = 1111) 0 0 then the value, after
  // the shape's head (id 1, an empty box, no styles, no style bits).
  SwfDefineShape shape;
  shape.shapeId = 1;
  shape.records = {SwfShapeRecord::Line(50000, 0)};
  const SwfTag tag = shape.Tag();
  // The head takes six bytes: two of id, one of empty box, two style counts and one of style bit
  // widths. The edge therefore starts at index 6.
  ASSERT_GE(tag.body.size(), 7u);
  EXPECT_EQ(tag.body[6], 0xFC);  // 11 1111 00
}

}  // namespace kav
