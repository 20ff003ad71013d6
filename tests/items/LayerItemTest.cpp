/*
 * Checks a single photo item: its field rules, loading from a file, rotation, and the pixel
 * arithmetic of drawing, tinting and darkening. An item holds a colour bitmap and a lightened grey
 * copy, made at the work scale during loading or handed over ready-made through AcceptDecoded. The
 * arithmetic tests use the second way, so their pixels are known exactly and no JPEG loss enters.
 * Scale and rotation set before a load are applied by it.
 */
#include <gtest/gtest.h>

#include "common/ImageKit7.h"
#include "editor/items/LayerItemObject.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

// A loaded item whose bitmaps are replaced by exact test pictures.
std::unique_ptr<TLayerItemObject> ItemWith(const fs::path& file, Bitmap24 display, Bitmap24 mono) {
  auto item = std::make_unique<TLayerItemObject>();
  // The pictures are taken as given, without reducing or lightening. Callers write a dummy file
  // under the name, whose content is never decoded.
  item->AcceptDecoded(file, TDecodedPhoto{std::move(display), std::move(mono)});
  return item;
}

}  // namespace

TEST(LayerItem, FieldRules) {
  TLayerItemObject item;
  EXPECT_EQ(item.Index(), -1);
  EXPECT_TRUE(item.MonoTarget());
  EXPECT_DOUBLE_EQ(item.WorkScale(), 0.3);
  // A negative index reads back as −1, the value of an item that has no place yet.
  item.SetIndex(-7);
  EXPECT_EQ(item.Index(), -1);
  // A scale must lie above 0 and at most at 1. Others are ignored and the former value stays.
  for (double rejected : {0.0, 1.5, -0.2}) {
    item.SetWorkScale(rejected);
    EXPECT_DOUBLE_EQ(item.WorkScale(), 0.3) << rejected;
  }
  item.SetWorkScale(1.0);
  EXPECT_DOUBLE_EQ(item.WorkScale(), 1.0);
  item.SetActive(true);  // no file loaded
  EXPECT_FALSE(item.Active());
}

TEST(LayerItem, LightenBoundaries) {
  Bitmap8 grey(6, 1);
  // Adds 80 and stops at 255. 175 is the last value that fits exactly; 176 + 80 = 256 would wrap
  // to 0 in a byte without the limit.
  const uint8_t in[] = {0, 1, 95, 175, 176, 255};
  const uint8_t out[] = {80, 81, 175, 255, 255, 255};
  for (int x = 0; x < 6; ++x) grey.Row(0)[x] = in[x];
  TLayerItemObject::Lighten(grey);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(grey.Row(0)[x], out[x]) << int(in[x]);
}

TEST(LayerItem, LoadReducesToTheWorkScaleAndMakesALightenedGreyCopy) {
  test::TempDir dir;
  test::SaveJpeg(dir / "p.jpg", test::SolidBitmap(1000, 750, 20, 20, 20), 95);
  TLayerItemObject item;
  // Has to precede the load, which reduces the picture as it reads it.
  item.SetWorkScale(0.25);
  item.LoadFromFile(dir / "p.jpg");
  ASSERT_NE(item.DisplayBitmap(), nullptr);
  EXPECT_EQ(item.DisplayBitmap()->Width(), 250);
  EXPECT_EQ(item.DisplayBitmap()->Height(), 188);  // round(187.5) goes to the even neighbour
  EXPECT_EQ(item.FileName(), (dir / "p.jpg").string());
  EXPECT_NEAR(item.MonoBitmap()->Row(100)[100], 100, 3);  // grey 20 lightened by 80

  item.SetActive(true);
  EXPECT_TRUE(item.Active());
  // Changing the flag requires the file to exist, so it is removed only after the item has become
  // active.
  fs::remove(dir / "p.jpg");
  item.SetActive(false);  // the file is gone: the flag stays
  EXPECT_TRUE(item.Active());
}

// The two failures leave different states. A missing file gives no bitmap and no name; an
// unreadable one gives a bitmap of no size, which drawing and darkening must pass over without
// touching the target.
TEST(LayerItem, MissingOrUndecodableFilesLeaveItEmptyOrWithEmptyPictures) {
  test::TempDir dir;
  TLayerItemObject missing;
  missing.LoadFromFile(dir / "gone.jpg");
  EXPECT_EQ(missing.DisplayBitmap(), nullptr);
  EXPECT_TRUE(missing.FileName().empty());

  test::WriteText(dir / "text.jpg", "no picture");
  TLayerItemObject broken;
  broken.LoadFromFile(dir / "text.jpg");
  ASSERT_NE(broken.DisplayBitmap(), nullptr);
  EXPECT_TRUE(broken.DisplayBitmap()->Empty());
  Bitmap24 target(10, 10);
  broken.DrawTo(target);
  EXPECT_EQ(target, Bitmap24(10, 10));
  Bitmap8 overlay(10, 10);
  broken.DarkenInto(overlay, 1.0);
  EXPECT_EQ(overlay, Bitmap8(10, 10));
}

TEST(LayerItem, RotationTurnsBothBitmapsByTheDifference) {
  test::TempDir dir;
  test::WriteText(dir / "f.jpg", "x");
  const Bitmap24 pattern = test::PatternBitmap(6, 4);
  auto item = ItemWith(dir / "f.jpg", pattern, pattern);
  // Angles are hundredths of a degree and absolute, so each call turns the bitmaps by the new
  // angle less the old: first 9000, then −9000 − 9000 = −18000.
  item->SetRotation(9000);
  item->SetRotation(-9000);  // turns by -18000: net a quarter turn to the right
  const Bitmap24 right = IKBitmapFromDib(IKRotation(IKDibFromBitmap(pattern), -9000));
  EXPECT_EQ(*item->DisplayBitmap(), right);
  EXPECT_EQ(*item->MonoBitmap(), Bitmap8(right));
  EXPECT_EQ(item->Rotation(), -9000);

  // An empty item only records the angle; the load applies it.
  TLayerItemObject later;
  later.SetRotation(9000);
  // PNG keeps the pixels exact, and a scale of 1 avoids resampling, so the result can be compared
  // bit for bit.
  test::SavePng(dir / "p.png", pattern);
  later.SetWorkScale(1.0);
  later.LoadFromFile(dir / "p.png");
  EXPECT_EQ(*later.DisplayBitmap(), IKBitmapFromDib(IKRotation(IKDibFromBitmap(pattern), 9000)));
}

TEST(LayerItem, TintOnWhiteGivesRedTintedGreyAndKeepsUncoveredPixels) {
  test::TempDir dir;
  test::WriteText(dir / "f.jpg", "x");
  Bitmap24 mono(3, 2);
  const uint8_t greys[] = {80, 128, 200, 255, 90, 81};
  for (int i = 0; i < 6; ++i) std::fill(mono.Data() + i * 3, mono.Data() + i * 3 + 3, greys[i]);
  auto item = ItemWith(dir / "f.jpg", mono, mono);
  // The 3 × 2 photo now covers columns 1 to 3 of rows 1 and 2, and the rest of the target must
  // stay white.
  item->SetOffset({1, 1});
  Bitmap24 target(4, 4);
  target.Row(2)[3 * 3 + 1] = 7;  // a covered pixel of another colour
  item->TintInto(target, 1.0);
  // Each channel but red loses |grey − 255|, so on white it ends at the grey itself: 255 − |80 −
  // 255| = 80. Bytes lie in the order blue, green, red.
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = target.Row(1 + i / 3) + (1 + i % 3) * 3;
    // The sixth pixel falls on the one coloured beforehand and is checked by itself below.
    if (i == 5) continue;
    EXPECT_EQ(p[2], 255) << i;
    EXPECT_EQ(p[1], greys[i]) << i;
    EXPECT_EQ(p[0], greys[i]) << i;
  }
  EXPECT_EQ(target.Row(0)[0], 255);
  EXPECT_EQ(target.Row(1)[0], 255);
  EXPECT_EQ(target.Row(3)[2 * 3 + 1], 255);
  // Green would be 7 − 174, which stops at 0 instead of wrapping; blue becomes 255 − 174 = 81.
  const uint8_t* other = target.Row(2) + 3 * 3;  // (255, 7, 255) tinted by |81 − 255| = 174
  EXPECT_EQ(other[2], 255);
  EXPECT_EQ(other[1], 0);
  EXPECT_EQ(other[0], 81);
}

TEST(LayerItem, DarkenArithmeticAndOffsetsPartlyOutside) {
  test::TempDir dir;
  test::WriteText(dir / "f.jpg", "x");
  Bitmap24 mono(12, 2);
  mono.Fill(100, 100, 100);
  auto item = ItemWith(dir / "f.jpg", Bitmap24(12, 2), mono);
  // Of the 12 columns only the last two land inside, on x = 0 and 1, and the two rows on y = 5 and
  // 6. The rest must be clipped.
  item->SetOffset({-10, 5});
  Bitmap8 target(4, 8, 200);  // h = round(|100 − 200| × 0.3) = 30
  target.Row(6)[1] = 0;       // a target of 0 is left alone
  item->DarkenInto(target, 0.3);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool covered = (y == 5 || y == 6) && x < 2 && !(y == 6 && x == 1);
      SCOPED_TRACE(testing::Message() << x << "," << y);
      EXPECT_EQ(target.Row(y)[x], covered ? 170 : (y == 6 && x == 1 ? 0 : 200));
    }
  // Halves go to the even neighbour: |100 − 105| × 0.5 = 2.5 → 2.
  Bitmap8 half(1, 1, 105);
  item->SetOffset({0, 0});
  // The photo now reaches beyond the 1 × 1 target on the right and below, so this also needs
  // clipping there.
  item->DarkenInto(half, 0.5);
  EXPECT_EQ(half.Row(0)[0], 103);
}

}  // namespace kav
