/*
 * Checks the writing of Flash movies, from single objects up to whole files. The first tests build
 * a TFlashMovie and compare the fields and bytes its objects give. Others let TSwfList or RunCli
 * make a movie and read it back with ReadSwfFile or ReadMovieView, so writer and reader are held
 * to each other. Tests on the SwfMovie fixture work with JPEGs made anew in a temporary directory.
 * The closing ones need no files: they parse the text description a movie can carry, with its
 * frames, rows, hotspots and zoom tiles.
 */
#include <gtest/gtest.h>
#include <vips/vips8>
#include <sys/stat.h>

#include <sstream>

#include "common/ImageKit7.h"
#include "editor/export/SwfList.h"
#include "support/TestSupport.h"
#include "swf/FlashObjects.h"
#include "swf/MovieDescription.h"
#include "swf/MovieView.h"
#include "swf/SwfReader.h"
#include "tools/CliCommands.h"

namespace kav {
namespace fs = std::filesystem;
using test::Hex;

namespace {

// Gives the bytes one object records, tag header included, without building a whole movie. The bit
// engine writes into `out`, so `out` is declared first and returned only once WriteRecord is done.
TByteStream Written(TBasedSWFObject& object) {
  TByteStream out;
  TBitsEngine be(out);
  object.WriteRecord(be);
  return out;
}

// GoogleTest makes a new fixture object for each test, so files that one test puts into `dir` are
// not there for the next.
class SwfMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sizes matter: 500x375 matches the rectangle it fills, while 400x375 has the same height
    // but must be widened.
    test::SaveJpeg(dir / "500x375.jpg", test::PatternBitmap(500, 375), 80);
    test::SaveJpeg(dir / "400x375.jpg", test::PatternBitmap(400, 375), 80);
    test::SaveJpeg(dir / "small.jpg", test::PatternBitmap(16, 12), 80);
  }
  test::TempDir dir;
};

}  // namespace

TEST_F(SwfMovie, RectangleShapeFilledWithAPictureIsTheKnown40Bytes) {
  TFlashMovie movie(0, 0, 500, 375, 1.0, true);
  TFlashImage& image = movie.AddImage(dir / "500x375.jpg");
  TFlashShape& shape = movie.AddRectangle(0, 0, 500, 375);
  const SwfFillStyle& fill = shape.FillWithImage(image);
  // The scale is 16.16 fixed point and goes from picture pixels to twips, 20 to a pixel. An exact
  // 1:1 fill would be 20 × 65536 = 1310720; the expected value is 240 above that. The offset of -5
  // twips is a quarter of a pixel to the left and up.
  EXPECT_EQ(fill.matrix.scaleX, 1310960);
  EXPECT_EQ(fill.matrix.scaleY, 1310960);
  EXPECT_EQ(fill.matrix.translateX, -5);
  EXPECT_EQ(fill.matrix.translateY, -5);
  // The first two bytes are the short tag header, low byte first: 0x05A6 = 22 × 64 + 38, so code
  // 22 with a body of 38 bytes, 40 in all. The next two are the shape's id, 2, because the picture
  // was added first and took 1.
  EXPECT_EQ(Written(shape), Hex("A6 05 02 00 78 00 04 E2 00 00 0E A6 00 01 41 01 00 D9 40 0F 05 00 3C 04 BB 00 10 13 "
                                "E8 9C 43 C5 D4 CF 4B 1E 1E 31 5A 00"));
}

TEST_F(SwfMovie, NarrowerPictureIsStretchedToTheShape) {
  TFlashMovie movie(0, 0, 500, 375, 1.0, true);
  TFlashImage& image = movie.AddImage(dir / "400x375.jpg");
  const SwfFillStyle& fill = movie.AddRectangle(0, 0, 500, 375).FillWithImage(image);
  // 10000 twips over 400 pixels are 25 twips a pixel, and 25 × 65536 = 1638400, again with 240 on
  // top. The height already fits, so scaleY stays as in the 1:1 case: the two axes are scaled
  // independently.
  EXPECT_EQ(fill.matrix.scaleX, 1638640);
  EXPECT_EQ(fill.matrix.scaleY, 1310960);
}

TEST_F(SwfMovie, PictureIsMovedBeforeAShapeDefinedEarlier) {
  TFlashMovie movie(0, 0, 16, 12, 1.0, true);
  TFlashShape& shape = movie.AddRectangle(0, 0, 16, 12);
  TFlashImage& image = movie.AddImage(dir / "small.jpg");
  // A shape's record names its picture by id, and a player must have met the picture's definition
  // by then. Filling therefore has to reorder the movie's objects when the shape was added first.
  shape.FillWithImage(image);
  EXPECT_EQ(movie.Objects()[0].get(), &image);
  EXPECT_EQ(movie.Objects()[1].get(), &shape);
}

TEST_F(SwfMovie, JpegIsEmbeddedExactlyAsTheFileIs) {
  TFlashMovie movie(0, 0, 16, 12, 1.0, true);
  TFlashImage& image = movie.AddImage(dir / "small.jpg");
  const auto file = test::ReadBytes(dir / "small.jpg");
  const TByteStream tag = Written(image);
  // Long header (code 21), length = file + CharacterId, then the file's own bytes.
  ASSERT_EQ(tag.size(), 6 + 2 + file.size());
  // 0x057F = 21 × 64 + 63. A length field of 63 means that the real length follows in four bytes,
  // which is why the header takes 6 bytes here and not 2.
  EXPECT_EQ(tag[0], 0x7F);
  EXPECT_EQ(tag[1], 0x05);
  // Only the low two of the four length bytes are compared, which is enough as long as small.jpg
  // stays below 65534 bytes.
  EXPECT_EQ(tag[2] | tag[3] << 8, static_cast<int>(file.size() + 2));
  EXPECT_EQ(tag[6], 1);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), tag.begin() + 8));
  // The start-of-image marker FF D8 must come once, straight after the id. A second one at bytes
  // 10 and 11 would mean something was put before the file's own data.
  EXPECT_EQ(tag[8], 0xFF);
  EXPECT_EQ(tag[9], 0xD8);
  EXPECT_EQ(tag[10], 0xFF);
  EXPECT_NE(tag[11], 0xD8);
}

TEST_F(SwfMovie, PicturesOtherThanBaselineJpegAreRefused) {
  TFlashMovie movie(0, 0, 16, 12, 1.0, true);
  test::SavePng(dir / "a.png", test::PatternBitmap(4, 4));
  try {
    movie.AddImage(dir / "a.png");
    FAIL() << "png accepted";
  } catch (const ESWFError& e) {
    EXPECT_STREQ(e.what(), "Image format \"PNG\" not supported!");
  }
  // A JPEG whose frame header is FF C2, which marks progressive coding; a baseline picture has FF
  // C0 there.
  test::WriteBytes(dir / "prog.jpg", Hex("FF D8 FF C2 00 0B 08 00 10 00 10 01 01 11 00 FF D9"));
  EXPECT_THROW(movie.AddImage(dir / "prog.jpg"), ESWFError);
  EXPECT_THROW(movie.AddImage(dir / "missing.jpg"), ESWFError);
  // A refused picture must leave no object behind, or the movie would carry a definition without
  // usable data.
  EXPECT_TRUE(movie.Objects().empty());
}

TEST_F(SwfMovie, PcMoviesReadBackFrameByFrame) {
  // 1000 is the largest count that is accepted. With one frame there is no replacing placement,
  // and the wider picture, used for i == 1, does not occur.
  for (int frames : {1, 3, 1000}) {
    TSwfList list;
    list.SetWidth(500);
    list.SetHeight(375);
    for (int i = 0; i < frames; ++i) list.Add((dir / (i == 1 ? "400x375.jpg" : "small.jpg")).string());
    const fs::path out = dir / ("movie" + std::to_string(frames) + ".swf");
    std::string error;
    ASSERT_TRUE(list.WritePcMovie(out, error)) << error;

    SwfFile swf;
    ASSERT_TRUE(ReadSwfFile(out.string(), swf, error)) << error;
    EXPECT_EQ(swf.version, 6);
    EXPECT_EQ(swf.fileLength, fs::file_size(out));
    EXPECT_EQ(swf.frameCount, frames);
    // The rate is 8.8 fixed point, so 0x0100 is one frame a second.
    EXPECT_EQ(swf.frameRate, 0x0100);
    // 8 bytes of signature, version and length, 9 of frame rectangle, 4 of rate and count. The
    // rectangle takes 5 + 4 × 15 = 65 bits, since 10000 needs 14 bits and a sign, and is padded to
    // 9 bytes.
    EXPECT_EQ(swf.headerSize, 21u);
    EXPECT_EQ(swf.frameSize.xMax, 10000);
    EXPECT_EQ(swf.frameSize.yMax, 7500);
    // First the description of the frames, in a tag players skip; then the pictures.
    ASSERT_FALSE(swf.tags.empty());
    EXPECT_EQ(swf.tags[0].code, SwfMetadata);
    const auto description = TMovieDescription::Of(swf.tags);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->frames, frames);
    EXPECT_EQ(description->rows, 1);
    // Dropping the description lets the index sums below start at 0.
    swf.tags.erase(swf.tags.begin());
    // All definitions come first, a picture and a shape per frame, then a placement and a show tag
    // per frame, then the end tag. For 3 frames that is 13 tags: frame 1 has its picture at 2, its
    // shape at 3, its placement at 8 and its show tag at 9.
    ASSERT_EQ(swf.tags.size(), static_cast<size_t>(4 * frames + 1));
    for (int i = 0; i < frames; ++i) {
      const SwfTag& bits = swf.tags[static_cast<size_t>(2 * i)];
      const SwfTag& shapeTag = swf.tags[static_cast<size_t>(2 * i + 1)];
      ASSERT_EQ(bits.code, 21);
      // Ids run through pictures and shapes alternately from 1, so frame 1 has picture 3 and shape
      // 4, and the shape's fill must name the picture just before it.
      EXPECT_EQ(bits.body[0] | bits.body[1] << 8, 2 * i + 1);
      SwfDefineShape shape;
      ASSERT_EQ(shapeTag.code, 22);
      ASSERT_TRUE(ParseDefineShape(shapeTag, shape));
      EXPECT_EQ(shape.shapeId, 2 * i + 2);
      ASSERT_EQ(shape.fills.size(), 1u);
      EXPECT_EQ(shape.fills[0].bitmapId, 2 * i + 1);
      ASSERT_NE(shape.FirstStyleChange(), nullptr);
      // Fill numbers in a shape count from 1; 0 would mean no fill.
      EXPECT_EQ(shape.FirstStyleChange()->fill1, 1u);
      EXPECT_TRUE(shape.ended);
      ASSERT_EQ(shape.Edges().size(), 4u);
      // The outline first goes right by the full 10000 twips, then down by 7500, so each frame
      // covers the whole stage whatever its picture's size.
      EXPECT_EQ(shape.Edges()[0].first, 10000);
      EXPECT_EQ(shape.Edges()[1].second, 7500);

      const SwfTag& placeTag = swf.tags[static_cast<size_t>(2 * frames + 2 * i)];
      SwfPlaceObject2 place;
      ASSERT_EQ(placeTag.code, 26);
      ASSERT_TRUE(ParsePlaceObject2(placeTag, place));
      // 0x02 places a character on an empty depth. From the second frame on, 0x01 is added, which
      // replaces the character already at depth 1, so only one picture is there at a time.
      EXPECT_EQ(place.flags, i == 0 ? 0x02 : 0x03);
      EXPECT_EQ(place.depth, 1);
      EXPECT_EQ(place.characterId, 2 * i + 2);
      EXPECT_EQ(swf.tags[static_cast<size_t>(2 * frames + 2 * i + 1)].code, 1);
    }
    EXPECT_EQ(swf.tags.back().code, 0);
  }
}

TEST_F(SwfMovie, TooManyOrNoFramesWriteNothingAndAnOldFileSurvives) {
  TSwfList list;
  // The list takes 1001 entries, and the same file again and again; the limit shows only when the
  // movie is written.
  for (int i = 0; i < 1001; ++i) list.Add((dir / "small.jpg").string());
  std::string error;
  EXPECT_FALSE(list.WritePcMovie(dir / "big.swf", error));
  EXPECT_NE(error.find("1001"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "big.swf"));
  EXPECT_FALSE(TSwfList().WritePcMovie(dir / "none.swf", error));
  EXPECT_FALSE(fs::exists(dir / "none.swf"));

  test::WriteText(dir / "old.swf", "previous movie");
  TSwfList broken;
  broken.Add((dir / "small.jpg").string());
  // The first frame is good and the second is missing, so the failure comes when part of the work
  // could already be done. The 14 bytes of "previous movie" must still be there afterwards.
  broken.Add((dir / "missing.jpg").string());
  EXPECT_FALSE(broken.WritePcMovie(dir / "old.swf", error));
  EXPECT_EQ(test::ReadBytes(dir / "old.swf").size(), 14u);
}

TEST(SwfList, SizeIsOnlyTakenWhenPositive) {
  TSwfList list;
  EXPECT_EQ(list.Width(), 300);
  // Zero and negative sizes are ignored without an error, and the earlier value, here the default
  // of 300, stays.
  list.SetWidth(0);
  list.SetHeight(-4);
  EXPECT_EQ(list.Width(), 300);
  EXPECT_EQ(list.Height(), 300);
  list.SetWidth(640);
  EXPECT_EQ(list.Width(), 640);
}

TEST_F(SwfMovie, CommandLineWritesMoviesAndRejectsBadInput) {
  test::WriteBytes(dir / "prog.jpg", Hex("FF D8 FF C2 00 0B 08 00 10 00 10 01 01 11 00 FF D9"));
  const std::string out = (dir / "out.swf").string();
  const std::string frame = (dir / "small.jpg").string();
  // Nothing ever writes to this pipe, so a plain open for reading would block for good.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  const auto frameBytes = test::ReadBytes(frame);
  auto cut = frameBytes;
  // Half a file still begins like a JPEG, so looking at its first bytes alone would not tell that
  // it is cut.
  cut.resize(cut.size() / 2);
  test::WriteBytes(dir / "cut.jpg", cut);
  // Complete but progressive, unlike prog.jpg, which has a frame header and no picture data. The
  // two must fail with different messages.
  vips::VImage::black(16, 16).jpegsave((dir / "whole-progressive.jpg").c_str(),
                                       vips::VImage::option()->set("interlace", true));
  // Status 2 is for a command line that makes no sense, 1 for a sensible one whose work fails. The
  // message may turn up on either output stream.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{}, 2, "usage"},
      {{"swf", out, frame}, 2, "--width and --height"},
      {{"swf", "--width", "abc", "--height", "10", out, frame}, 2, "whole number from 1 to 2500"},
      // 20 × width would overflow 32 bits and make a corrupt movie.
      {{"swf", "--width", "200000000", "--height", "10", out, frame}, 2, "from 1 to 2500"},
      {{"swf", "--width", "16", "--height", "2501", out, frame}, 2, "from 1 to 2500"},
      // The movie must not replace one of its own frames.
      {{"swf", "--width", "16", "--height", "12", frame, frame}, 1, "its own frame"},
      // A pipe is no frame, and must not hang the tool.
      {{"swf", "--width", "16", "--height", "12", out, (dir / "pipe.jpg").string()}, 1, "cannot read"},
      {{"swf", "--width", "16", "--height", "12", out}, 2, "at least one frame"},
      {{"swf", "--width", "16", "--height", "12", out, (dir / "nope.jpg").string()}, 1, "cannot read"},
      // Frames follow jpeg2swf's rule: whole JPEG pictures only.
      {{"swf", "--width", "16", "--height", "12", out, (dir / "prog.jpg").string()}, 1, "not a whole JPEG picture"},
      {{"swf", "--width", "16", "--height", "12", out, (dir / "cut.jpg").string()}, 1, "not a whole JPEG picture"},
      {{"swf", "--width", "16", "--height", "12", out, (dir / "whole-progressive.jpg").string()}, 1, "baseline"},
      {{"frob"}, 2, "unknown command"},
      {{"swf", "--width", "16", "--height", "12", out, frame, frame}, 0, "2 frames"},
  };
  // The order counts: the last row is the one that succeeds and leaves out.swf for the checks
  // after the loop.
  for (const auto& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(RunCli(c.args, o, e), c.status) << e.str();
    EXPECT_NE((o.str() + e.str()).find(c.message), std::string::npos) << o.str() << e.str();
  }
  SwfFile swf;
  std::string error;
  ASSERT_TRUE(ReadSwfFile(out, swf, error)) << error;
  EXPECT_EQ(swf.frameCount, 2);
  EXPECT_EQ(test::ReadBytes(frame), frameBytes);  // the frame is still the photo it was

  std::vector<std::string> many{"swf", "--width", "16", "--height", "12", (dir / "many.swf").string()};
  // One frame over the limit. The arguments are well formed, so the status is 1, not 2.
  for (int i = 0; i < 1001; ++i) many.push_back(frame);
  std::ostringstream o, e;
  EXPECT_EQ(RunCli(many, o, e), 1);
  EXPECT_NE(e.str().find("at most 1000"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "many.swf"));
}

}  // namespace kav

namespace kav {

// The rows a data file is written with are the rows its readers turn it in;
// rows that do not divide the frames are refused before anything is written.
TEST_F(SwfMovie, TheRowsWrittenAreTheRowsRead) {
  TSwfList list;
  for (int i = 0; i < 4; ++i) list.Add((dir / "small.jpg").string());
  std::vector<uint8_t> bytes;
  std::string error;
  // Four frames in 2 rows make 2 frames a row; 3 rows, tried further down, would leave one frame
  // over.
  list.SetRows(2);
  ASSERT_TRUE(list.BuildPcMovie(dir / "m.swf", bytes, error)) << error;
  TMovieView view;
  ASSERT_TRUE(ReadMovieView(bytes, view, error)) << error;
  EXPECT_EQ(view.frames.size(), 4u);
  EXPECT_EQ(view.rows, 2);
  list.SetRows(3);
  EXPECT_FALSE(list.BuildPcMovie(dir / "m.swf", bytes, error));
  EXPECT_NE(error.find("rows"), std::string::npos) << error;
}

}  // namespace kav

namespace kav {

// Hotspot lines belong to the hotspot before them; points that are not a
// list, or name a frame the movie does not have, leave it none; a line of a
// hotspot before any hotspot belongs to nobody.
TEST(MovieDescription, ReadsItsHotspots) {
  // A hotspot's name runs to the end of its line, spaces included. Points are frame:number:number,
  // joined by semicolons. With 3 frames the frame may be 0 to 2, so 3:1:1 is out; 10000 is still
  // taken and 10001 is not; 01 fails for its leading zero. The hotspot itself survives each time,
  // just without points, and the zoom line at the end does not stop the parse.
  const auto d = TMovieDescription::Parse(
      "kavelin-movie 1\nframes 3\nrows 1\nhotspot-link https://x.example\nhotspot 取っ手 a\nhotspot-link https://a.example/p?q=1\n"
      "hotspot-points 0:0:10000;2:5000:250\nhotspot past\nhotspot-points 3:1:1\nhotspot bad\nhotspot-points 0:10001:1\n"
      "hotspot odd\nhotspot-points 0:01:1\nzoom 0 big.jpg\n");
  ASSERT_TRUE(d);
  const std::vector<TDescribedHotspot> expected{
      {"取っ手 a", "https://a.example/p?q=1", {{0, 0, 10000}, {2, 5000, 250}}}, {"past", "", {}}, {"bad", "", {}},
      {"odd", "", {}}};
  EXPECT_EQ(d->hotspots, expected);
  // Written and read back, the same.
  const auto again = TMovieDescription::Parse(TMovieDescription{3, 1, expected, std::nullopt}.Text());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->hotspots, expected);
}

// The zoom line names the pyramids' size, tiles and folder; anything else on
// it is no zoom at all (a viewer then zooms the frames it has).
TEST(MovieDescription, ReadsItsZoomTiles) {
  // A description that does not parse and one without zoom both come back as nullopt. The good
  // line, tried first, shows that the two leading lines parse.
  auto zoom = [](const std::string& line) {
    const auto d = TMovieDescription::Parse("kavelin-movie 1\nframes 2\n" + line + "\n");
    return d ? d->zoom : std::nullopt;
  };
  EXPECT_EQ(zoom("zoom-tiles 3000 2000 254 1 kavzoom_tiles"), (TZoomTiles{3000, 2000, 254, 1, "kavzoom_tiles"}));
  // In turn: no folder, a word too many, a zero width, a tile size of 8, a fourth number of 127
  // beside 254, then folder names that climb up, start with a dot or hold a slash, and last a
  // number with a leading zero.
  for (const char* bad : {"zoom-tiles 3000 2000 254 1", "zoom-tiles 3000 2000 254 1 a b", "zoom-tiles 0 2000 254 1 z",
                          "zoom-tiles 3000 2000 8 1 z", "zoom-tiles 3000 2000 254 127 z", "zoom-tiles 3000 2000 254 1 ../z",
                          "zoom-tiles 3000 2000 254 1 .z", "zoom-tiles 3000 2000 254 1 a/b", "zoom-tiles 03000 2000 254 1 z"})
    EXPECT_FALSE(zoom(bad)) << bad;
}

}  // namespace kav
