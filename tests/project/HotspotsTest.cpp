#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editor/project/Hotspots.h"

namespace kav {

namespace {

std::vector<TPhotoState> Photos(int count) {
  std::vector<TPhotoState> photos;
  for (int i = 0; i < count; ++i) photos.push_back(TPhotoState::FromPath("/p/" + std::to_string(i) + ".jpg"));
  return photos;
}

THotspotKey Key(int photo, double x, double y) { return {std::to_string(photo) + ".jpg", x, y, false}; }
THotspotKey Hidden(int photo) { return {std::to_string(photo) + ".jpg", 0, 0, true}; }
THotspot Spot(std::vector<THotspotKey> keys) { return {"", "", std::move(keys)}; }

// A point on a product turning once in `n` photos, as the camera sees it.
TSpotPlace Orbit(int p, int n) {
  const double t = 2 * std::numbers::pi * p / n;
  return {400 + 120 * std::sin(t) - 15 * std::cos(t), 300 + 20 * std::cos(t)};
}

}  // namespace

// Keys are met exactly; a few keys round the turn give a point on a turning
// product its orbit, not a straight line; one key holds still; a row without
// a key has no point; a hidden key hides until the next key, round the end.
TEST(HotspotPlaces, FollowTheTurnFromAFewKeys) {
  const auto photos = Photos(48);  // two rows of 24
  THotspot spot;
  for (int p : {1, 7, 13, 19}) spot.keys.push_back(Key(p, Orbit(p, 24).x, Orbit(p, 24).y));
  auto places = HotspotPlaces(spot, photos, 2);
  for (int p = 0; p < 24; ++p) {
    ASSERT_TRUE(places[p]) << p;
    EXPECT_NEAR(places[p]->x, Orbit(p, 24).x, 1e-6) << p;
    EXPECT_NEAR(places[p]->y, Orbit(p, 24).y, 1e-6) << p;
    EXPECT_FALSE(places[24 + p]) << "the second row has no key";
  }

  // Keys that leave half the turn open: a line round the turn, keys exact.
  const THotspot near = Spot({Key(0, 100, 10), Key(2, 120, 30), Key(4, 100, 10)});
  places = HotspotPlaces(near, Photos(24), 1);
  EXPECT_EQ(*places[1], (TSpotPlace{110, 20}));
  EXPECT_EQ(*places[2], (TSpotPlace{120, 30}));
  EXPECT_EQ(*places[14], (TSpotPlace{100, 10}));  // between the last key and the first, round the end

  const THotspot one = Spot({Key(30, 50, 60)});
  places = HotspotPlaces(one, photos, 2);
  EXPECT_FALSE(places[5]);
  EXPECT_EQ(*places[24], (TSpotPlace{50, 60}));
  EXPECT_EQ(*places[47], (TSpotPlace{50, 60}));

  // Shown from 2, hidden from 8, shown again from 16 (round to 1).
  const THotspot behind = Spot({Key(2, 10, 10), Hidden(8), Key(16, 30, 10)});
  places = HotspotPlaces(behind, Photos(24), 1);
  for (int p = 0; p < 24; ++p) EXPECT_EQ(places[p].has_value(), p < 8 || p >= 16) << p;
  EXPECT_NEAR(places[5]->x, 10 + 20.0 * 3 / 14, 1e-9);  // the place goes on behind, from key to key
  EXPECT_NEAR(places[20]->x, 30 - 20.0 * 4 / 10, 1e-9);  // from 16 towards 2 (ten photos on)

  // Keys on photos the project no longer has are no keys; rows the photos do not fill are one row.
  const THotspot gone = Spot({{"x.jpg", 1, 1, false}});
  for (const auto& place : HotspotPlaces(gone, Photos(6), 1)) EXPECT_FALSE(place);
  EXPECT_TRUE(HotspotPlaces(one, Photos(31), 2)[0]);
}

TEST(HotspotLinks, OnlyWhatAPageMayOpen) {
  struct Case {
    const char* link;
    bool safe;
  };
  const Case cases[] = {
      {"https://shop.example/item?id=3#top", true}, {"HTTP://a.b", true}, {"mailto:shop@example.com", true},
      {"details.html", true}, {"../more/a%20b.html?x=1:2", true}, {"#details", true},
      {"javascript:alert(1)", false}, {"JavaScript:alert(1)", false}, {"data:text/html,<b>", false},
      {"vbscript:x", false}, {"//evil.example/x", false}, {"https:evil", false}, {"https://", false},
      {"a b.html", false}, {"a\tb", false}, {"x\"onclick=\"y", false}, {"", false}, {"mailto:", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeHotspotLink(c.link), c.safe) << c.link;
}

TEST(HotspotLabels, OneTrimmedLineCutBetweenCharacters) {
  EXPECT_EQ(CleanHotspotLabel("  取っ手\tの\r\n形  "), "取っ手 の  形");
  EXPECT_EQ(CleanHotspotLabel(" \x01 "), "");
  const std::string longLabel = CleanHotspotLabel(std::string(199, 'a') + "あい");
  EXPECT_EQ(longLabel, std::string(199, 'a'));  // "あ" would end past 200 bytes
}

// The file's points name photos by their place in the file; a photo not in
// the project is left out on writing, an entry the file does not have is
// dropped on reading, and anything but ITEM:X:Y or ITEM:hidden is refused.
TEST(HotspotPoints, WrittenAndReadByThePhotosPlaces) {
  const auto photos = Photos(3);
  const THotspot spot = Spot({Key(2, 10.5, -3), Hidden(0), {"gone.jpg", 1, 1, false}, Key(1, 1.0 / 3, 7)});
  const std::string text = HotspotPointsText(spot, photos);
  EXPECT_EQ(text, "2:10.5:-3;0:hidden;1:0.33:7");
  const auto keys = ParseHotspotPoints(text, {"0.jpg", "1.jpg", "2.jpg"});
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_EQ((*keys)[0], Key(2, 10.5, -3));
  EXPECT_EQ((*keys)[1], Hidden(0));
  EXPECT_DOUBLE_EQ((*keys)[2].x, 0.33);
  EXPECT_EQ(ParseHotspotPoints("5:1:1;0:2:2;1:3:3", {"a", ""})->size(), 1u);
  EXPECT_EQ(ParseHotspotPoints("0:1:1;0:4:4", {"a"})->front().x, 4);  // the last key of a photo holds
  EXPECT_TRUE(ParseHotspotPoints("", {})->empty());
  for (const char* bad : {"0:1", "0:1:2:3", "x:1:2", "-1:1:2", "0:1e999:2", "0:nan:2", "0:1:2;", ";0:1:2", "0:hid",
                          "0: 1:2", "0:2000000:1"})
    EXPECT_FALSE(ParseHotspotPoints(bad, {"a"})) << bad;
}

}  // namespace kav
