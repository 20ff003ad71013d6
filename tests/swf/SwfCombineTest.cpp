/*
 * Checks that a turntable movie can be put into a named instance of a phone template, and that the
 * result reads back as a player would show it. The movies are made by the jpeg2swf command line
 * from generated photos, combined in memory or through the command-line tool, then parsed again so
 * that ids, matrices, frame counts and picture bytes can be compared. Input that cannot be
 * combined must be refused with a message naming the cause. The last part reads the same movies
 * through the view, which gives pictures, their place on the stage and the shapes around them.
 */
#include "swf/SwfCombine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <sstream>

#include "support/TestSupport.h"
#include "common/ImageKit7.h"
#include "swf/MovieView.h"
#include "swf/SWFStreams.h"
#include "tools/Jpeg2Swf.h"
#include "tools/MobileTemplate.h"
#include "tools/SwfCombineTool.h"

namespace kav {

namespace {

// A movie from jpeg2swf: `frames` pictures of 160 x 120 at 3 frames per second.
std::vector<uint8_t> TurntableMovie(const test::TempDir& dir, int frames) {
  // The file stays in dir as motmp1.swf, so a test can also hand its path to a tool. The frames
  // are shown in the order of the arguments.
  std::vector<std::string> args{"-r", "3", "-q", "72", "-o", (dir / "motmp1.swf").string()};
  for (int i = 0; i < frames; ++i) {
    const auto frame = dir / (std::to_string(i) + ".jpg");
    test::SaveJpeg(frame, test::PatternBitmap(160, 120), 90);
    args.push_back(frame.string());
  }
  std::ostringstream out, err;
  // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has a
  // result.
  EXPECT_EQ(Jpeg2SwfCommandLine(args, out, err), 0) << err.str();
  return test::ReadBytes(dir / "motmp1.swf");
}

// The id is the first two bytes of a definition's body, low byte first. The caller must pass a tag
// whose body begins with an id and has at least those two bytes.
uint16_t Id(const SwfTag& t) { return static_cast<uint16_t>(t.body[0] | (t.body[1] << 8)); }

// Every character a placement or a shape's picture fill uses is defined
// earlier, and no id is defined twice.
void ExpectDefinedBeforeUse(const std::vector<SwfTag>& tags, std::set<uint16_t>& defined) {
  for (const SwfTag& t : tags) {
    std::string name;
    uint16_t character = 0;
    bool hasCharacter = false;
    // A placement may only move what is already at its depth and name no character; then there is
    // nothing to look up.
    if (PlacedInstance(t, name, character, hasCharacter) && hasCharacter) {
      EXPECT_TRUE(defined.count(character)) << "character " << character << " placed before its definition";
    }
    // Codes 22 and 32 are shapes. Their picture fills refer to bitmaps by id, so these count as
    // uses just as placements do.
    if (t.code == 22 || t.code == 32) {
      SwfDefineShape shape;
      ASSERT_TRUE(ParseDefineShape(t, shape));
      for (const auto& fill : shape.fills) EXPECT_TRUE(defined.count(fill.bitmapId)) << fill.bitmapId;
    }
    // Sprites have their own timeline but share the file's ids, hence the same set goes down into
    // the recursion. The sprite's own id is added only afterwards, so a sprite placing itself is
    // reported.
    if (t.code == 39) {
      SwfSprite sprite;
      std::string error;
      ASSERT_TRUE(ParseDefineSprite(t, sprite, error)) << error;
      ExpectDefinedBeforeUse(sprite.tags, defined);
    }
    // The definitions tracked here are pictures (2 and 21), shapes (22 and 32) and sprites (39).
    // insert reports false for an id already in the set, which is how a duplicate shows.
    if (t.code == 2 || t.code == 21 || t.code == 22 || t.code == 32 || t.code == 39) {
      EXPECT_TRUE(defined.insert(Id(t)).second) << "character " << Id(t) << " defined twice";
    }
  }
}

// The result points into f.tags, so it holds only while f lives and its tags are not changed. An
// id with no definition of these five kinds gives null.
const SwfTag* Definition(const SwfFile& f, uint16_t id) {
  for (const SwfTag& t : f.tags)
    if ((t.code == 2 || t.code == 21 || t.code == 22 || t.code == 32 || t.code == 39) && Id(t) == id) return &t;
  return nullptr;
}

// The compressed form keeps the first 8 bytes readable, with C for F and the length of the
// unpacked file, and deflates the rest. claimedLength is separate from the real size so that a
// test can make the header lie. plain must hold at least 8 bytes.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& plain, uint32_t claimedLength) {
  uLongf size = compressBound(plain.size());
  std::vector<uint8_t> out(8 + size);
  std::copy(plain.begin(), plain.begin() + 8, out.begin());
  out[0] = 'C';
  for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(claimedLength >> (8 * i));
  EXPECT_EQ(compress2(out.data() + 8, &size, plain.data() + 8, plain.size() - 8, 9), Z_OK);
  // size went in as the upper bound and came back as the bytes really used, so the unused tail is
  // cut off.
  out.resize(8 + size);
  return out;
}

std::vector<uint8_t> WithTag(const std::vector<uint8_t>& movie, uint16_t code, std::vector<uint8_t> body) {
  SwfFile f;
  std::string error;
  EXPECT_TRUE(ReadSwf(movie, f, error)) << error;
  SwfTag extra;
  extra.code = code;
  extra.body = std::move(body);
  // At the front the tag comes before the movie's own definitions, so an id it uses cannot have
  // been defined yet.
  f.tags.insert(f.tags.begin(), extra);
  return f.Bytes();
}

}  // namespace

TEST(SwfCombine, TheMoviePlaysInTheNamedInstanceFittedAndAtItsOwnPace) {
  test::TempDir dir;
  const std::vector<uint8_t> templ = MakeMobileTemplate(), movie = TurntableMovie(dir, 3);
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(CombineSwf(templ, MobileInstanceName, movie, out, error)) << error;

  SwfFile t, m, c;
  ASSERT_TRUE(ReadSwf(templ, t, error) && ReadSwf(movie, m, error) && ReadSwf(out, c, error)) << error;
  // The template's stage, rate and timeline stay.
  EXPECT_EQ(c.frameSize.xMax, t.frameSize.xMax);
  EXPECT_EQ(c.frameSize.yMax, t.frameSize.yMax);
  // The rate is 8.8 fixed point, so this is the template's 12 frames per second. One frame on the
  // main timeline is enough, since the pictures run inside a sprite.
  EXPECT_EQ(c.frameRate, 12 * 256);
  EXPECT_EQ(c.frameCount, 1);
  EXPECT_EQ(c.fileLength, out.size());
  std::set<uint16_t> defined;
  ExpectDefinedBeforeUse(c.tags, defined);

  // The instance still shows the same character, which is now a sprite ...
  uint16_t shown = 0;
  // No character is shown under id 0 here, so 0 means that the name was not found. id and has are
  // read only once PlacedInstance has returned true and filled them.
  for (const SwfTag& tag : c.tags) {
    std::string name;
    uint16_t id;
    bool has;
    if (PlacedInstance(tag, name, id, has) && name == MobileInstanceName) shown = id;
  }
  ASSERT_NE(shown, 0);
  const SwfTag* holder = Definition(c, shown);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->code, 39);
  SwfSprite outer, inner;
  ASSERT_TRUE(ParseDefineSprite(*holder, outer, error)) << error;
  SwfPlaceObject2 place;
  // at(0) throws on an empty sprite, which fails the test instead of reading past the end.
  ASSERT_TRUE(ParsePlaceObject2(outer.tags.at(0), place));
  // ... placing the movie's timeline scaled by 224/160 and centred in the 224 x 224 area.
  TBitReader r(outer.tags[0].body.data() + 5, outer.tags[0].body.size() - 5);
  // The matrix begins at byte 5 of the placement, after one byte of flags, two of depth and two of
  // character id.
  SwfMatrix matrix;
  ASSERT_TRUE(ReadMatrix(r, matrix));
  // 1.4 * 65536 = 91750.4, cut to a whole number. The width becomes 160 * 1.4 = 224 and fills the
  // area, so x needs no shift; the height becomes 168, which leaves 56 pixels, 28 or 560 twips of
  // them above.
  EXPECT_EQ(matrix.scaleX, 91750);  // 1.4 in 16.16
  EXPECT_EQ(matrix.translateX, 0);
  EXPECT_EQ(matrix.translateY, (224 - 168) / 2 * 20);
  const SwfTag* timeline = Definition(c, place.characterId);
  ASSERT_NE(timeline, nullptr);
  ASSERT_TRUE(ParseDefineSprite(*timeline, inner, error)) << error;
  // Three pictures, each held four frames of a 12-fps template: 3 per second.
  EXPECT_EQ(inner.frameCount, 12);
  // The count in the sprite's header must agree with its ShowFrame tags (code 1).
  EXPECT_EQ(std::count_if(inner.tags.begin(), inner.tags.end(), [](auto& x) { return x.code == 1; }), 12);

  // Every picture of the movie is there, numbered after the template's characters.
  std::vector<std::vector<uint8_t>> pictures;
  for (const SwfTag& tag : c.tags)
    if (tag.code == 21) {
      EXPECT_GT(Id(tag), 4);
      // The leading id is left out because combining renumbers it; what follows must match the
      // movie's bytes exactly and in the same order, so no picture is encoded a second time.
      pictures.emplace_back(tag.body.begin() + 2, tag.body.end());
    }
  std::vector<std::vector<uint8_t>> original;
  for (const SwfTag& tag : m.tags)
    if (tag.code == 21) original.emplace_back(tag.body.begin() + 2, tag.body.end());
  EXPECT_EQ(pictures, original);
}

TEST(SwfCombine, ReadsCompressedInputAndRefusesLies) {
  test::TempDir dir;
  const std::vector<uint8_t> templ = MakeMobileTemplate(), movie = TurntableMovie(dir, 2);
  std::vector<uint8_t> plain, packed;
  std::string error;
  ASSERT_TRUE(CombineSwf(templ, MobileInstanceName, movie, plain, error)) << error;
  ASSERT_TRUE(CombineSwf(Compressed(templ, static_cast<uint32_t>(templ.size())), MobileInstanceName,
                         Compressed(movie, static_cast<uint32_t>(movie.size())), packed, error))
      << error;
  // Packing is undone on reading, so it leaves no trace in the result: both runs must give the
  // same bytes.
  EXPECT_EQ(packed, plain);
  // A compressed file claiming a length beyond what the reader inflates.
  EXPECT_FALSE(CombineSwf(Compressed(templ, MaxSwfLength + 1), MobileInstanceName, movie, packed, error));
  // The deflated data is sound and only the stated length is too large. The message must say which
  // of the two inputs was refused.
  EXPECT_NE(error.find("template"), std::string::npos) << error;
}

TEST(SwfCombine, RefusesWhatItCannotCombine) {
  test::TempDir dir;
  const std::vector<uint8_t> templ = MakeMobileTemplate(), movie = TurntableMovie(dir, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> templ, movie;
    std::string instance, says;
  };
  // Each row spoils one thing and leaves the rest valid, so the expected words tie the refusal to
  // that cause. A prefix must not match, as names are compared whole. In the placement row, flag
  // 02 and depth 1 are followed by id 0x77, which is the 119 in the message.
  const Case cases[] = {
      {"no such instance", templ, movie, "stage_mc", "no instance named 'stage_mc'"},
      {"a prefix of the name", templ, movie, "loadRect", "no instance named"},
      {"template not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, movie, MobileInstanceName, "template"},
      {"movie not a movie", templ, {'<', 'h', 't', 'm', 'l', '>', 0, 0, 0}, MobileInstanceName, "movie"},
      {"movie with text", templ, WithTag(movie, 11, {9, 0, 0, 0, 0, 0, 0}), MobileInstanceName, "tag 11"},
      {"movie placing what it lacks", templ, WithTag(movie, 26, {0x02, 1, 0, 0x77, 0}), MobileInstanceName,
       "character 119"},
      // Shapes but no picture: an empty turntable would come out as a success.
      {"movie without pictures", templ, templ, MobileInstanceName, "movie: it holds no pictures"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(CombineSwf(c.templ, c.instance, c.movie, out, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  // Every cut of either file ends in an error or a movie, never in a read past the end.
  for (size_t cut = 0; cut < templ.size(); cut += 7) {
    std::vector<uint8_t> out;
    std::string error;
    // cut stays below the full size, so the template is always short of its end and must be
    // refused.
    EXPECT_FALSE(CombineSwf({templ.begin(), templ.begin() + static_cast<std::ptrdiff_t>(cut)}, MobileInstanceName,
                            movie, out, error))
        << cut;
  }
  // A shortened movie may be refused or may still combine, so the return value is left unchecked;
  // the call only has to come back.
  for (size_t cut = 0; cut < movie.size(); cut += 97) {
    std::vector<uint8_t> out;
    std::string error;
    CombineSwf(templ, MobileInstanceName, {movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(cut)}, out,
               error);
  }
}

TEST(SwfCombine, ToolWritesOnlyAWholeResult) {
  test::TempDir dir;
  const std::vector<uint8_t> templ = MakeMobileTemplate();
  TurntableMovie(dir, 2);
  // The name has non-ASCII letters, a space and shell characters, so the tool has to take the path
  // literally.
  const auto templPath = dir / "t.swf", out = dir / "結果 $(x).swf";
  test::WriteText(templPath, std::string(templ.begin(), templ.end()));
  // The old content shows whether a refused run touched the output: it must still be there after
  // each one.
  test::WriteText(out, "earlier");
  const std::string movieArg = "loadRect_mc=" + (dir / "motmp1.swf").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 1 is for a well-formed command whose work fails, such as an instance or movie that is
  // not found; status 2 is for arguments that cannot be understood.
  const Case refused[] = {
      {{"-o", out.string(), templPath.string(), "other_mc=" + (dir / "motmp1.swf").string()}, 1, "no instance"},
      {{"-o", out.string(), templPath.string(), "loadRect_mc=" + (dir / "none.swf").string()}, 1, "none.swf"},
      {{"-o", out.string(), templPath.string()}, 2, "NAME=MOVIE"},
      {{"-x", "-o", out.string(), templPath.string(), movieArg}, 2, "unknown option -x"},
      {{"-o", out.string(), templPath.string(), movieArg, "extra"}, 2, "unexpected argument extra"},
  };
  for (const Case& c : refused) {
    std::ostringstream o, e;
    EXPECT_EQ(SwfCombineCommandLine(c.args, o, e), c.status) << c.says;
    EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    EXPECT_EQ(test::ReadBytes(out), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
  }
  std::ostringstream o, e;
  // Only now may the file be replaced. The earlier text is no movie, so reading the result back
  // proves that it was.
  ASSERT_EQ(SwfCombineCommandLine({"-o", out.string(), templPath.string(), movieArg}, o, e), 0) << e.str();
  SwfFile result;
  std::string error;
  EXPECT_TRUE(ReadSwfFile(out.string(), result, error)) << error;
}

}  // namespace kav

namespace kav {

namespace {

// Three frames of 160 × 120, each its own red, as the mobile export's first tool writes them.
std::vector<uint8_t> ColouredMovie(const test::TempDir& dir) {
  std::vector<std::string> args{"-r", "3", "-q", "90", "-o", (dir / "coloured.swf").string()};
  for (int i = 0; i < 3; ++i) {
    const auto frame = dir / ("c" + std::to_string(i) + ".jpg");
    // The reds are 60, 140 and 220, far enough apart to tell the frames from each other after two
    // rounds of JPEG loss.
    test::SaveJpeg(frame, test::SolidBitmap(160, 120, 40, 40, static_cast<uint8_t>(60 + 80 * i)), 95);
    args.push_back(frame.string());
  }
  std::ostringstream out, err;
  EXPECT_EQ(Jpeg2SwfCommandLine(args, out, err), 0) << err.str();
  return test::ReadBytes(dir / "coloured.swf");
}

// The red of each frame's picture, a frame shown several times in a row once.
std::vector<int> RedsInOrder(const test::TempDir& dir, const TMovieView& view) {
  std::vector<int> reds;
  // 0xFFFF stands for no picture so far, which works as long as no picture has that id.
  uint16_t last = 0xFFFF;
  for (uint16_t id : view.frames) {
    // Only repeats in a row are dropped; a picture that returns later is listed again, so a wrong
    // order would still show.
    if (id == last) continue;
    last = id;
    const std::vector<uint8_t>* jpeg = view.Picture(id);
    // An id without its picture gives an empty list, which fails the caller's comparison.
    if (!jpeg) return {};
    test::WriteBytes(dir / "shown.jpg", *jpeg);
    const Bitmap24 picture = IKBitmapFromDib(IKFileLoad(dir / "shown.jpg"));
    // Takes the red, third of the blue, green, red bytes, at the centre (80, 60) and rounds it to
    // a multiple of 40 to absorb JPEG loss: 60 gives 80 / 40 * 40 = 80, 140 gives 160 and 220
    // gives 240. An unreadable picture counts as -1.
    reds.push_back(picture.Empty() ? -1 : (picture.Row(60)[80 * 3 + 2] + 20) / 40 * 40);
  }
  return reds;
}

}  // namespace

// What a player shows of a PC movie and of the phone movie made of it: the
// pictures in order, where they lie on the stage, the stage's colour.
TEST(MovieView, ReadsThePicturesAndTheirPlaceAsAPlayerShowsThem) {
  test::TempDir dir;
  const std::vector<uint8_t> movie = ColouredMovie(dir);
  TMovieView pc;
  std::string error;
  ASSERT_TRUE(ReadMovieView(movie, pc, error)) << error;
  // The plain movie has its pictures on the main timeline, while the phone movie below keeps them
  // in a sprite. Both must yield the same order of reds.
  EXPECT_FALSE(pc.inSprite);
  EXPECT_EQ(pc.stageWidth, 160);
  EXPECT_EQ(pc.frames.size(), 3u);
  EXPECT_DOUBLE_EQ(pc.width, 160);
  EXPECT_DOUBLE_EQ(pc.height, 120);
  EXPECT_EQ(RedsInOrder(dir, pc), (std::vector<int>{80, 160, 240}));

  std::vector<uint8_t> phone;
  ASSERT_TRUE(CombineSwf(MakeMobileTemplate(), MobileInstanceName, movie, phone, error)) << error;
  TMovieView view;
  ASSERT_TRUE(ReadMovieView(phone, view, error)) << error;
  EXPECT_TRUE(view.inSprite);
  EXPECT_EQ(view.stageWidth, MobileTemplateWidth);
  EXPECT_EQ(view.stageHeight, MobileTemplateHeight);
  EXPECT_EQ(view.background, 0x2B3A55u);
  EXPECT_EQ(view.frameRate, 12);
  EXPECT_EQ(view.frames.size(), 12u);  // each picture four times: the movie's 3 per second at the template's 12
  EXPECT_EQ(RedsInOrder(dir, view), (std::vector<int>{80, 160, 240}));
  // 160 × 120 fitted into the turntable's 224 × 224 area and centred in it.
  const TMobileArea a = MobileTurntableArea;
  // The stored scale is slightly under 1.4, so 160 pixels come out as about 223.999; the tolerance
  // covers that.
  EXPECT_NEAR(view.left, a.x, 0.1);
  EXPECT_NEAR(view.width, 224, 0.1);
  EXPECT_NEAR(view.height, 168, 0.1);
  EXPECT_NEAR(view.top, a.y + (224 - 168) / 2.0, 0.1);

  // The template's own screen: paper over the stage, the title band, the
  // marks above the turntable; the pictures play between them.
  EXPECT_EQ(view.pictureDepth, 2);
  // Fatal, because the lines below index both shapes. Depth 1 lies under the pictures at 2 and
  // depth 3 over them.
  ASSERT_EQ(view.shapes.size(), 2u);
  EXPECT_EQ(view.shapes[0].depth, 1);
  EXPECT_EQ(view.shapes[1].depth, 3);
  const TOutline& paper = view.shapes[0].outlines.front();
  EXPECT_TRUE(paper.filled);
  EXPECT_EQ(paper.fill, 0xF4F1EAu);
  EXPECT_EQ(paper.points.front(), (std::pair<double, double>{0, 0}));
  // The outline starts at the stage's corner (0, 0), and its third point is the opposite corner,
  // so the paper covers the whole stage.
  EXPECT_EQ(paper.points[2], (std::pair<double, double>{MobileTemplateWidth, MobileTemplateHeight}));
  EXPECT_EQ(view.shapes[0].outlines[1].fill, 0x2B3A55u);  // the title band
  EXPECT_TRUE(std::any_of(view.shapes[1].outlines.begin(), view.shapes[1].outlines.end(),
                          [](const TOutline& o) { return !o.filled && o.lineWidth == 2; }));  // the ring of the mark
  // The PC movie gives no drawn shapes, so those found in the phone movie come from the template.
  EXPECT_TRUE(pc.shapes.empty());
  EXPECT_EQ(pc.pictureDepth, 1);

  TMovieView none;
  // The bare template has shapes but nothing to play, and is refused rather than returned as an
  // empty view.
  EXPECT_FALSE(ReadMovieView(MakeMobileTemplate(), none, error));
  EXPECT_NE(error.find("no picture"), std::string::npos) << error;
  // Three bytes are a signature without version or length, so the header itself cannot be read.
  EXPECT_FALSE(ReadMovieView({'F', 'W', 'S'}, none, error));
}

}  // namespace kav
