/*
 * Checks the photo collection: its order and names, the active photo, rotation and scale, and the
 * pictures it draws. Every test starts from the same fixture, which gives the collection a bitmap
 * to draw into and logs its two change signals in one list. Tests add items with ready-made
 * pictures, change a setting, and then look at the items, the log or the pixels. Those that count
 * notifications clear the log after adding, since adding may write to it. Drawn pixels are read
 * after Render, which fills the shared work bitmap.
 */
#include <gtest/gtest.h>

#include "common/ImageKit7.h"
#include "editor/items/LayerManagement.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

// Builds a picture one pixel high with the same value in all three channels. x counts pixels, so
// the byte offset is x * 3: {100, 200} becomes 100, 100, 100, 200, 200, 200.
Bitmap24 GreyRow(std::initializer_list<uint8_t> values) {
  Bitmap24 bmp(static_cast<int>(values.size()), 1);
  int x = 0;
  for (uint8_t v : values) std::fill(bmp.Row(0) + x * 3, bmp.Row(0) + x * 3 + 3, v), ++x;
  return bmp;
}

// The draw target is set before any item is added, because Delete and Clear leave a collection
// without one unchanged.
class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    layers.SetDrawTarget(&work);
    // Both callbacks write to the same log, so it shows the order of the signals as well as their
    // number: "list" comes before "main".
    list = layers.SubscribeChanges("list", [this](TLayerManagement&) { calls.push_back("list"); });
    main = layers.SubscribeChanges("main", [this](TLayerManagement&) { calls.push_back("main"); });
  }
  // Adds an item whose pictures are given exactly; its file exists.
  void AddExact(const std::string& name, Bitmap24 display, Bitmap24 mono) {
    // The text is no picture and is never decoded, as the pictures are handed in. The file is
    // there because an item's active flag depends on its file existing.
    test::WriteText(dir / name, "x");
    layers.Add(name, dir / name, TDecodedPhoto{std::move(display), std::move(mono)});
  }
  void AddNamed(std::initializer_list<std::string> names) {
    for (const auto& n : names) AddExact(n, Bitmap24(4, 3), Bitmap24(4, 3));
  }
  // Also checks that each item's own index equals its position, so every test that asks for the
  // names tests the renumbering too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < layers.Count(); ++i) {
      EXPECT_EQ(layers.GetItem(i)->Index(), i);
      names.push_back(layers.GetItem(i)->Name());
    }
    return names;
  }

  test::TempDir dir;
  Bitmap24 work;
  TLayerManagement layers;
  std::vector<std::string> calls;
  // Declared last and so destroyed first, while the log and the collection the callbacks refer to
  // are still alive.
  TLayerManagement::TChangeSignal::TSubscription list, main;
};

}  // namespace

TEST_F(Collection, LookupsByPositionAndName) {
  AddNamed({"a.jpg", "B.jpg"});
  EXPECT_EQ(layers.GetItem(layers.Count()), nullptr);
  EXPECT_EQ(layers.GetItem(-1), nullptr);
  EXPECT_EQ(layers.FindByName("B.jpg"), layers.GetItem(1));
  // Names are compared with their case: "b.jpg" does not find "B.jpg", and "A.JPG" is still free
  // beside "a.jpg".
  EXPECT_EQ(layers.FindByName("b.jpg"), nullptr);
  EXPECT_TRUE(layers.IsUniqueItemName("A.JPG"));
  EXPECT_FALSE(layers.IsUniqueItemName("a.jpg"));
}

TEST_F(Collection, InsertClampsThePosition) {
  AddNamed({"a", "b", "c"});
  test::WriteText(dir / "x", "x");
  // Position 99 becomes the end and -5 the front. Both items share one file, which is allowed here
  // because their names differ.
  layers.Insert("x", 99, dir / "x");
  layers.Insert("y", -5, dir / "x");
  EXPECT_EQ(Names(), (std::vector<std::string>{"y", "a", "b", "c", "x"}));
}

TEST_F(Collection, DeleteActivatesTheFirstAndNeedsADrawTarget) {
  AddNamed({"a", "b", "c"});
  layers.SetActiveIndex(2);
  layers.Delete(2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(layers.ActiveItem(), layers.GetItem(0));
  // A position past the end is ignored.
  layers.Delete(5);
  EXPECT_EQ(layers.Count(), 2);
  layers.Delete(0);
  // The items move up after each deletion, so position 0 now names the last one left.
  layers.Delete(0);
  EXPECT_EQ(layers.Count(), 0);
  EXPECT_EQ(layers.ActiveItem(), nullptr);

  // This collection never gets a draw target. Adding works without one, but Delete and Clear do
  // nothing, so its one item stays.
  TLayerManagement notReady;
  test::WriteText(dir / "z", "x");
  notReady.Add("z", dir / "z");
  notReady.Delete(0);
  notReady.Clear();
  EXPECT_EQ(notReady.Count(), 1);
}

TEST_F(Collection, MoveItemAtTheEndsChangesNothingAndStaysQuiet) {
  AddNamed({"a", "b", "c"});
  calls.clear();
  // The second argument is the direction: 1 moves an item one place down, -1 one place up. The
  // last item cannot go further down, and a call that moves nothing must not notify.
  layers.MoveItem(0, 0);
  layers.MoveItem(2, 1);
  EXPECT_TRUE(calls.empty());
  layers.MoveItem(0, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a", "c"}));
  layers.MoveItem(2, -1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "a"}));
  // Two real moves, each with one "list" and one "main".
  EXPECT_EQ(calls, (std::vector<std::string>{"list", "main", "list", "main"}));
}

TEST_F(Collection, ReverseRenumbersAndAlwaysNotifies) {
  // Even an empty collection notifies, although nothing changes place.
  layers.Reverse();
  EXPECT_EQ(calls, (std::vector<std::string>{"list", "main"}));
  AddNamed({"A", "B", "C"});
  layers.Reverse();
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(Collection, ActiveFollowsTheFileRule) {
  AddNamed({"a", "b"});
  layers.SetActiveByName("b");
  EXPECT_EQ(layers.ActiveItem()->Name(), "b");
  fs::remove(dir / "b");
  // Now a and b both carry the flag, and ActiveItem still answers b.
  layers.SetActiveIndex(0);  // b's file is gone: its flag can no longer be cleared
  EXPECT_TRUE(layers.GetItem(0)->Active());
  EXPECT_EQ(layers.ActiveItem()->Name(), "b");
  fs::remove(dir / "a");
  // With its own file gone too, a keeps the flag it was given while the file existed.
  layers.SetActiveIndex(0);
  EXPECT_TRUE(layers.GetItem(0)->Active());
}

TEST_F(Collection, RotationIsStoredAsGivenAndItemsGetAnEquivalentAngle) {
  layers.SetRotation(9000);  // empty: only stored, no notification
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(layers.GetRotation(), 9000);
  AddExact("a", test::PatternBitmap(4, 2), test::PatternBitmap(4, 2));
  EXPECT_EQ(layers.GetItem(0)->Rotation(), 9000);
  EXPECT_EQ(layers.GetItem(0)->DisplayBitmap()->Width(), 2);  // created at that angle

  // Back to 0 first, so that the 9000 read below comes from 45000 and is not left over from the
  // earlier angle.
  layers.SetRotation(0);
  layers.SetRotation(45000);
  EXPECT_EQ(layers.GetRotation(), 45000);
  // A full turn is 36000, so 45000 − 36000 = 9000. The sign is kept: -45000 becomes -9000. The
  // collection itself still returns the number it was given.
  EXPECT_EQ(layers.GetItem(0)->Rotation(), 9000);
  layers.SetRotation(-45000);
  EXPECT_EQ(layers.GetItem(0)->Rotation(), -9000);
  // Compared with the unturned picture rotated once, so the earlier angles must leave no trace in
  // the result.
  EXPECT_EQ(*layers.GetItem(0)->DisplayBitmap(),
            IKBitmapFromDib(IKRotation(IKDibFromBitmap(test::PatternBitmap(4, 2)), -9000)));
}

TEST_F(Collection, WorkScaleAndMonoSettingsRules) {
  AddNamed({"a"});
  calls.clear();
  // A scale of 1.5 is not kept and reads back as 0.3, while 0.25 is kept and handed on to the
  // item. In the same way mode 2 reads back as 0 and density 0 as 0.3.
  layers.SetWorkScale(1.5);
  EXPECT_DOUBLE_EQ(layers.GetWorkScale(), 0.3);
  layers.SetWorkScale(0.25);
  EXPECT_DOUBLE_EQ(layers.GetItem(0)->WorkScale(), 0.25);
  layers.SetMonoMode(2);
  EXPECT_EQ(layers.GetMonoMode(), 0);
  layers.SetMonoDensity(0);
  EXPECT_DOUBLE_EQ(layers.GetMonoDensity(), 0.3);
  // None of the settings above notifies, whether its value was kept or not.
  EXPECT_TRUE(calls.empty());
  layers.SetMonoTarget("nobody", false);
  EXPECT_TRUE(calls.empty());
  layers.SetMonoTarget("a", false);
  EXPECT_FALSE(layers.GetMonoTarget("a"));
  EXPECT_FALSE(layers.GetMonoTarget("nobody"));
}

TEST_F(Collection, EmptyRenderIsWhite100By100AndTargetsFitTheLargestPhoto) {
  // Starts black and at another size, so Render has to both resize and repaint it.
  work = Bitmap24(5, 5, 0);
  layers.Render();
  EXPECT_EQ(work, Bitmap24(100, 100));
  AddExact("a", Bitmap24(30, 10), Bitmap24(30, 10));
  AddExact("b", Bitmap24(20, 40), Bitmap24(20, 40));
  layers.Render();
  // Width and height are each the largest found: 30 from a and 40 from b, a size that neither
  // photo has.
  EXPECT_EQ(work.Width(), 30);
  EXPECT_EQ(work.Height(), 40);
  EXPECT_EQ(layers.MonoOverlay().Width(), 30);
}

TEST_F(Collection, ColourModeDrawsTheActivePhotoAtItsOffset) {
  AddExact("a", test::SolidBitmap(4, 4, 1, 2, 3), Bitmap24(4, 4));
  layers.SetActiveIndex(0);
  layers.GetItem(0)->SetOffset({2, 1});
  layers.Render();
  // The photo's corner lands at (2, 1). The pixel above it and the one to its left stay white, and
  // the last byte of the pixel holds the third colour value, 3.
  EXPECT_EQ(work.Row(0)[2 * 3], 255);
  EXPECT_EQ(work.Row(1)[2 * 3 + 2], 3);
  EXPECT_EQ(work.Row(1)[1 * 3], 255);
}

TEST_F(Collection, MonoModeOverAnEmptyOverlayShowsTheActivePhotoRedTinted) {
  AddExact("a", Bitmap24(3, 1), GreyRow({80, 150, 254}));
  AddExact("b", Bitmap24(3, 1), GreyRow({90, 90, 90}));
  // With b unticked and a being the active photo, nothing is left to go into the overlay.
  layers.SetMonoTarget("b", false);
  layers.SetActiveIndex(0);
  layers.SetMonoMode(1);
  layers.Render();
  const uint8_t greys[] = {80, 150, 254};
  for (int x = 0; x < 3; ++x) {
    const uint8_t* p = work.Row(0) + x * 3;
    // Bytes lie blue, green, red. The tint sets red to 255 and leaves the greys of the mono
    // picture in the other two.
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[1], greys[x]);
    EXPECT_EQ(p[0], greys[x]);
  }
}

TEST_F(Collection, OverlayComposesOtherItemsThenDarkensTheTintedActivePhoto) {
  // Worked by hand with density 0.5:
  // overlay = white; b: 255 − round(105 × 0.5 = 52.5 → 52) = 203, 255 − round(2.5 → 2) = 253;
  // c at (1, 0): 253 − round(163 × 0.5 = 81.5 → 82) = 171; d is no overlay item.
  // active a tinted: (255, 100, 100), (255, 200, 200);
  // then − round(52 × 0.8 = 41.6) = 42 and − round(84 × 0.8 = 67.2) = 67.
  AddExact("a", Bitmap24(2, 1), GreyRow({100, 200}));
  AddExact("b", Bitmap24(2, 1), GreyRow({150, 250}));
  AddExact("c", Bitmap24(1, 1), GreyRow({90}));
  AddExact("d", Bitmap24(2, 1), GreyRow({80, 80}));
  // c is one pixel wide, so this offset makes it darken the second pixel only.
  layers.GetItem(2)->SetOffset({1, 0});
  layers.SetMonoTarget("d", false);
  layers.SetMonoDensity(0.5);
  layers.SetActiveIndex(0);
  layers.SetMonoMode(1);
  layers.Render();
  EXPECT_EQ(layers.MonoOverlay().Row(0)[0], 203);
  EXPECT_EQ(layers.MonoOverlay().Row(0)[1], 171);
  // In byte order: 100 − 42 = 58 twice and 255 − 42 = 213, then 200 − 67 = 133 twice and 255 − 67
  // = 188.
  const std::vector<uint8_t> expected{58, 58, 213, 133, 133, 188};
  EXPECT_EQ(std::vector<uint8_t>(work.Data(), work.Data() + 6), expected);

  layers.SetAutoCompose(false);  // the overlay is left as last composed
  layers.SetAllMonoTarget(false);
  EXPECT_EQ(layers.MonoOverlay().Row(0)[0], 203);
  // No item is ticked any more, so the new overlay is plain white.
  layers.SetMonoDensity(0.5);  // recomposes even without a new density
  EXPECT_EQ(layers.MonoOverlay().Row(0)[0], 255);
}

TEST_F(Collection, DecodedElsewhereEqualsLoadedHere) {
  test::SavePng(dir / "p.png", test::PatternBitmap(40, 30));
  layers.SetWorkScale(0.5);
  layers.SetRotation(9000);
  layers.Add("p1", dir / "p.png");
  // The photo must be decoded at the collection's own scale to match p1; the rotation is left to
  // Add.
  layers.Add("p2", dir / "p.png", TLayerItemObject::DecodePhoto(dir / "p.png", layers.GetWorkScale()));
  layers.Add("gone", dir / "gone.png", TLayerItemObject::DecodePhoto(dir / "gone.png", 0.5));
  EXPECT_EQ(*layers.GetItem(0)->DisplayBitmap(), *layers.GetItem(1)->DisplayBitmap());
  EXPECT_EQ(*layers.GetItem(0)->MonoBitmap(), *layers.GetItem(1)->MonoBitmap());
  // 40 × 30 at half scale is 20 × 15, and the quarter turn makes the 15 the width.
  EXPECT_EQ(layers.GetItem(0)->DisplayBitmap()->Width(), 15);
  // A photo that cannot be decoded still becomes an item, only without a picture.
  EXPECT_EQ(layers.GetItem(2)->DisplayBitmap(), nullptr);
  EXPECT_EQ(layers.Count(), 3);
}

}  // namespace kav

namespace kav {
namespace {

// The comparison views on one-row photos: grey 10, 200 and 90 in three pixels.
TEST_F(Collection, CompareViewsDrawTheTwoPhotosAsTheySay) {
  AddExact("a", GreyRow({10, 200, 90}), GreyRow({10, 200, 90}));
  AddExact("b", GreyRow({30, 200, 60}), GreyRow({30, 200, 60}));
  AddExact("c", GreyRow({10, 100, 90}), GreyRow({10, 100, 90}));
  layers.SetActiveIndex(2);
  // Renders anew on every call and returns the red byte of each of the three pixels; the photos
  // are grey, so one channel is enough.
  auto reds = [this] {
    layers.Render();
    return std::vector<int>{work.Row(0)[2], work.Row(0)[5], work.Row(0)[8]};
  };
  layers.SetCompareView(TCompareView::Difference);  // against the first photo
  // |10 − 10|, |100 − 200| and |90 − 90|.
  EXPECT_EQ(reds(), (std::vector<int>{0, 100, 0}));
  layers.SetReferenceName("b");
  EXPECT_EQ(reds(), (std::vector<int>{20, 100, 30}));
  layers.GetItem(2)->SetOffset({1, 0});  // c moved right: white where it left
  // c now reads 255, 10, 100 against b's 30, 200, 60; its last pixel, 90, has left the picture.
  EXPECT_EQ(reds(), (std::vector<int>{225, 190, 40}));
  layers.SetCompareView(TCompareView::Reference);
  EXPECT_EQ(reds(), (std::vector<int>{30, 200, 60}));
  layers.SetCompareView(TCompareView::Seam);  // c over a, half and half
  // Still the moved c, but against a although the reference is b: (255 + 10) / 2 = 132.5 gives
  // 133, then 105 and 95.
  EXPECT_EQ(reds(), (std::vector<int>{133, 105, 95}));
  layers.SetCompareView(TCompareView::None);
  EXPECT_EQ(reds(), (std::vector<int>{255, 10, 100}));
}

// While on, the overlay's photos follow the active photo around the turn, and
// through a new order; a tick of the user's own ends it.
TEST_F(Collection, OverlayOfTheNeighboursFollowsTheActivePhoto) {
  AddNamed({"a", "b", "c", "d", "e"});
  // One digit per position, 1 where the photo belongs to the overlay.
  auto flags = [this] {
    std::string f;
    for (int i = 0; i < layers.Count(); ++i) f += layers.GetItem(i)->MonoTarget() ? '1' : '0';
    return f;
  };
  layers.SetActiveIndex(2);
  calls.clear();
  layers.SetNeighboursOnly(true);
  EXPECT_EQ(flags(), "01010");
  // One pair for the whole switch, however many flags it changed.
  EXPECT_EQ(calls, (std::vector<std::string>{"list", "main"}));
  // The order is a ring: the neighbours of position 0 are 1 and 4, those of 4 are 3 and 0.
  for (auto [active, expected] : std::vector<std::pair<int, std::string>>{{0, "01001"}, {4, "10010"}, {3, "00101"}}) {
    layers.SetActiveIndex(active);
    EXPECT_EQ(flags(), expected) << active;
  }
  layers.MoveItem(3, -1);  // the active photo moves up one place: its new neighbours
  EXPECT_EQ(flags(), "01010");
  layers.SetMonoTarget("a", true);
  EXPECT_FALSE(layers.NeighboursOnly());
  layers.SetActiveIndex(0);
  EXPECT_EQ(flags(), "11010");  // the user's ticks stay as set
}

}  // namespace
}  // namespace kav
