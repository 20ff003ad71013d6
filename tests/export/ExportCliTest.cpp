#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <tuple>

#include "common/AtomicFile.h"
#include "common/ImageKit7.h"
#include "editor/export/DesignExport.h"
#include "support/TestSupport.h"
#include "swf/SWFTools.h"
#include "swf/MovieDescription.h"
#include "swf/MovieView.h"
#include "swf/SwfReader.h"
#include "tools/CliCommands.h"

namespace kav {

TEST(CliExport, WritesTheDataFileOfASavedProject) {
  test::TempDir dir;
  // The 9000 gives each photo a quarter turn, so 320 x 240 pictures come out upright.
  test::WritePhotoProject(dir.path(), 3, 320, 240, 9000);
  std::ostringstream out, err;
  // The output name contains spaces and must arrive as one argument.
  ASSERT_EQ(RunCli({"export", "swf", (dir / "p.kvj").string(), (dir / "o u t.swf").string(), "--width", "150"}, out,
                   err),
            0)
      << err.str();
  // Progress comes as whole lines a script can read, never rewritten in place.
  EXPECT_EQ(err.str().find('\r'), std::string::npos);
  for (const char* line : {"loading photo 1 of 3\n", "loading photo 3 of 3\n", "frame 3 of 3\n"})
    EXPECT_NE(err.str().find(line), std::string::npos) << line << " in " << err.str();
  SwfFile movie;
  std::string error;
  ASSERT_TRUE(ReadSwfFile((dir / "o u t.swf").string(), movie, error)) << error;
  EXPECT_EQ(movie.frameCount, 3);
  // SWF measures in twips, 20 to a pixel, so a width of 150 pixels is stored as 3000.
  EXPECT_EQ(movie.frameSize.xMax, 150 * 20);
  // 80 % of 240 x 320 is 192 x 256; scaled to a width of 150 that gives a height of 200.
  EXPECT_EQ(movie.frameSize.yMax, 200 * 20);  // turned upright: 240 × 320 photos, the box 80 % of each side
  EXPECT_NE(out.str().find("3 frames, 150 x 200"), std::string::npos);
}

// A camera's portrait photo stored sideways (or mirrored) with its EXIF
// orientation gives the frame the upright photo gives: same size, same look.
TEST(CliExport, PhotosStoredSidewaysGiveUprightFrames) {
  test::TempDir dir;
  const Bitmap24 upright = test::PatternBitmap(400, 300);
  Bitmap24 firstFrame;
  for (int orientation : {1, 6, 8, 5, 3}) {
    const auto photo = dir / ("o" + std::to_string(orientation) + ".jpg");
    test::SaveOrientedJpeg(photo, upright, orientation);
    const auto project = dir / ("o" + std::to_string(orientation) + ".kvj");
    test::WriteText(project, "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + photo.string() +
                                 "\r\n[trimBox]\r\np1x=0.1\r\np1y=0.2\r\np2x=0.7\r\np2y=0.9\r\n");
    const auto movieFile = dir / ("o" + std::to_string(orientation) + ".swf");
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"export", "swf", project.string(), movieFile.string(), "--width", "240"}, out, err), 0)
        << err.str();
    SwfFile movie;
    std::string error;
    ASSERT_TRUE(ReadSwfFile(movieFile.string(), movie, error)) << error;
    EXPECT_EQ(movie.frameSize.xMax, 240 * 20) << orientation;
    EXPECT_EQ(movie.frameSize.yMax, 210 * 20) << orientation;  // 60 % × 70 % of 400 × 300, not of 300 × 400
    const auto picture = std::find_if(movie.tags.begin(), movie.tags.end(), [](const SwfTag& t) { return t.code == 21; });
    ASSERT_NE(picture, movie.tags.end());
    const auto frameFile = dir / "frame.jpg";
    test::WriteBytes(frameFile, std::vector<uint8_t>(picture->body.begin() + 2, picture->body.end()));
    const Bitmap24 frame = IKBitmapFromDib(IKFileLoad(frameFile));
    ASSERT_EQ(frame.Width(), 240);
    if (orientation == 1) {
      firstFrame = frame;
      continue;
    }
    double difference = 0;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width() * 3; ++x) difference += std::abs(frame.Row(y)[x] - firstFrame.Row(y)[x]);
    EXPECT_LT(difference / (frame.Width() * frame.Height() * 3.0), 10.0) << orientation;  // a wrong turn gives ~70
  }
}

// A page set shows its first frame as a small picture of its own until the
// viewer draws: in the page, inside the turntable's element, like frame 1.
TEST(CliExport, APageSetShowsItsFirstFrameAsAPoster) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 2, 1600, 1200, 0);
  const auto site = dir / "サイト a";
  std::filesystem::create_directories(site);
  // The installed program, which has the designs.
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";
  ASSERT_EQ(std::system(("'" + cli + "' export page '" + (dir / "p.kvj").string() + "' '" + site.string() +
                         "' --theme シンプル --design カード --width 1000 >/dev/null 2>&1")
                            .c_str()),
            0);
  std::string page, error;
  ASSERT_TRUE(ReadWholeFile(site / "kavzoom.html", page, error)) << error;
  const size_t box = page.find("data-kavzoom "), poster = page.find("<img class=\"kz-poster\" src=\"kavposter.jpg\"");
  ASSERT_NE(poster, std::string::npos) << page;
  EXPECT_LT(box, poster);
  EXPECT_EQ(page.find('>', box) + 1, poster);  // the element's first child

  SwfFile movie;
  ASSERT_TRUE(ReadSwfFile((site / "kavdata.swf").string(), movie, error)) << error;
  const auto picture = std::find_if(movie.tags.begin(), movie.tags.end(), [](const SwfTag& t) { return t.code == 21; });
  ASSERT_NE(picture, movie.tags.end());
  test::WriteBytes(dir / "frame.jpg", std::vector<uint8_t>(picture->body.begin() + 2, picture->body.end()));
  const int frameWidth = movie.frameSize.xMax / 20, frameHeight = movie.frameSize.yMax / 20;
  ASSERT_EQ(frameWidth, 1000);
  const Bitmap24 shown = IKBitmapFromDib(IKFileLoad(site / "kavposter.jpg"));
  ASSERT_EQ(shown.Width(), 640);
  ASSERT_EQ(shown.Height(), (frameHeight * 640 + 500) / 1000);
  EXPECT_LT(std::filesystem::file_size(site / "kavposter.jpg"), picture->body.size());
  // The first frame's picture: alike once both are small (the pattern's fine
  // detail is each resampler's own).
  const auto small = [](const std::filesystem::path& file) {
    return IKBitmapFromDib(IKResize(IKFileLoad(file), 64, 64 * 3 / 4));
  };
  const Bitmap24 posterLook = small(site / "kavposter.jpg"), firstLook = small(dir / "frame.jpg");
  double difference = 0;
  for (int y = 0; y < posterLook.Height(); ++y)
    for (int x = 0; x < posterLook.Width() * 3; ++x) difference += std::abs(posterLook.Row(y)[x] - firstLook.Row(y)[x]);
  EXPECT_LT(difference / (posterLook.Width() * posterLook.Height() * 3.0), 6.0);
}

TEST(CliExport, RefusesAndWritesNothing) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(64, 48), 90);
  test::WriteText(dir / "ok.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + (dir / "a.jpg").string() + "\r\n");
  test::WriteText(dir / "gone.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=/no/such/photo.jpg\r\n");
  test::WriteText(dir / "bad.jpg", "\xFF\xD8 broken");
  test::WriteText(dir / "broken.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + (dir / "bad.jpg").string() + "\r\n");
  const std::string out = (dir / "out.swf").string();
  const auto photo = test::ReadBytes(dir / "a.jpg");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"export", "swf", (dir / "ok.kvj").string(), out, "--width", "99"}, 2, "from 100 to 2500"},
      {{"export", "swf", (dir / "ok.kvj").string(), out, "--width", "200000000"}, 2, "from 100 to 2500"},
      {{"export", "swf", (dir / "ok.kvj").string(), (dir / "a.jpg").string(), "--width", "100"}, 1,
       "one of the project's photos"},
      {{"export", "swf", (dir / "ok.kvj").string(), (dir / "no" / "o.swf").string(), "--width", "100"}, 1,
       "does not exist"},
      {{"export", "page", (dir / "ok.kvj").string(), dir.path().string(), "--theme", "nope", "--design", "x",
        "--width", "100"},
       1, "themes: "},
      {{"export", "swf", (dir / "ok.kvj").string(), out}, 2, "--width"},
      {{"export", "page", (dir / "ok.kvj").string(), dir.path().string(), "--theme", "t", "--design", "d",
        "--width", "100", "--frames", "png"},
       2, "--frames is jpeg, webp or avif"},
      {{"export", "mp4", (dir / "ok.kvj").string(), out, "--width", "100"}, 2, "'page', 'webp', 'gif' or 'video'"},
      {{"export", "swf", (dir / "none.kvj").string(), out, "--width", "100"}, 1, "cannot read the project file"},
      {{"export", "swf", (dir / "gone.kvj").string(), out, "--width", "100"}, 1, "photo not found: /no/such/photo.jpg"},
      {{"export", "swf", (dir / "broken.kvj").string(), out, "--width", "100"},
       1,
       "photo cannot be read: " + (dir / "bad.jpg").string() + " (VipsJpeg: "},
  };
  for (const Case& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(RunCli(c.args, o, e), c.status) << e.str();
    EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    // A wrong output or option is refused before any photo is decoded.
    if (c.says == "does not exist" || c.says == "themes: ") {
      EXPECT_EQ(e.str().find("loading photo"), std::string::npos) << e.str();
    }
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  EXPECT_EQ(test::ReadBytes(dir / "a.jpg"), photo);  // never written over by its own movie
}

// Two exports of different projects at the same time, as two processes.
TEST(CliExport, TwoRunsAtOnceKeepTheirOwnFrames) {
  // The two projects differ in shape so that a stray frame can be recognised. At width 160 the 320
  // x 160 photos become 80 high and the 160 x 320 photos 320 high.
  test::TempDir wide, tall;
  test::WritePhotoProject(wide.path(), 8, 320, 160);
  test::WritePhotoProject(tall.path(), 8, 160, 320);
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";
  auto run = [&](const test::TempDir& d) {
    // The single quotes keep each path a single word for the shell.
    return "'" + cli + "' export swf '" + (d / "p.kvj").string() + "' '" + (d / "o.swf").string() +
           "' --width 160 2>/dev/null";
  };
  // Both runs go to the background so that they overlap, and wait holds the shell until both have
  // ended; the movies are read only after that.
  ASSERT_EQ(std::system(("(" + run(wide) + ") & (" + run(tall) + ") & wait").c_str()), 0);
  for (const auto& [d, height] : {std::pair{&wide, 80}, std::pair{&tall, 320}}) {
    SwfFile movie;
    std::string error;
    ASSERT_TRUE(ReadSwfFile((*d / "o.swf").string(), movie, error)) << error;
    int pictures = 0;
    for (const SwfTag& tag : movie.tags) {
      if (tag.code != 21) continue;  // DefineBitsJPEG2: id, then the JPEG stream
      std::istringstream in(std::string(tag.body.begin() + 2, tag.body.end()));
      const TJpegSize size = ReadJpegSize(in);
      EXPECT_EQ(size.Width, 160);
      EXPECT_EQ(size.Height, height);
      ++pictures;
    }
    // Without this count, a movie holding no pictures would pass the loop unchecked.
    EXPECT_EQ(pictures, 8);
  }
}

}  // namespace kav

namespace kav {

// A project of rows exports its rows: the data file describes them, as its readers read them.
TEST(CliExport, AProjectOfRowsExportsItsRows) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 4, 160, 120);
  std::string text;
  for (const auto& b : test::ReadBytes(dir / "p.kvj")) text.push_back(static_cast<char>(b));
  text.replace(text.find("[project]\r\n"), 11, "[project]\r\nrowCount=2\r\n");
  test::WriteText(dir / "p.kvj", text);
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"export", "swf", (dir / "p.kvj").string(), (dir / "o.swf").string(), "--width", "100"}, out, err), 0)
      << err.str();
  const auto bytes = test::ReadBytes(dir / "o.swf");
  TMovieView view;
  std::string error;
  ASSERT_TRUE(ReadMovieView(bytes, view, error)) << error;
  EXPECT_EQ(view.frames.size(), 4u);
  EXPECT_EQ(view.rows, 2);
}

// Hotspots travel on the frames: each frame says where a hotspot is within it
// (in the data file's description and in a page set's description of its
// picture frames alike); hidden, or outside the box, it is not on that frame.
TEST(CliExport, HotspotsArePlacedOnTheFrames) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 4, 160, 120);
  std::string text;
  for (const auto& b : test::ReadBytes(dir / "p.kvj")) text.push_back(static_cast<char>(b));
  text.replace(text.find("[project]\r\n"), 11, "[project]\r\nrowCount=2\r\n");
  test::WriteText(dir / "p.kvj", "\xEF\xBB\xBF" + text + "[hotspots]\r\ncount=1\r\n[hotspot0]\r\nlabel=取っ手\r\n"
                                 "link=https://a.example/x\r\npoints=0:80:60;1:hidden;2:16:12;3:0:0\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"export", "swf", (dir / "p.kvj").string(), (dir / "o.swf").string(), "--width", "100"}, out, err), 0)
      << err.str();
  SwfFile swf;
  std::string error;
  ASSERT_TRUE(ReadSwfFile((dir / "o.swf").string(), swf, error)) << error;
  const auto description = TMovieDescription::Of(swf.tags);
  ASSERT_TRUE(description);
  const std::vector<TDescribedHotspot> expected{{"取っ手", "https://a.example/x", {{0, 5000, 5000}, {2, 0, 0}}}};
  EXPECT_EQ(description->hotspots, expected);

  std::filesystem::create_directory(dir / "page");
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";  // the installed program, which has the designs
  ASSERT_EQ(std::system(("'" + cli + "' export page '" + (dir / "p.kvj").string() + "' '" + (dir / "page").string() +
                         "' --theme シンプル --design カード --width 100 --frames webp >/dev/null 2>&1")
                            .c_str()),
            0);
  std::string frames;
  for (const auto& b : test::ReadBytes(dir / "page" / "kavframes.txt")) frames.push_back(static_cast<char>(b));
  EXPECT_NE(frames.find("\nhotspot 取っ手\nhotspot-link https://a.example/x\nhotspot-points 0:5000:5000;2:0:0\n"),
            std::string::npos)
      << frames;
}

// Deep zoom: a page set asked for it has one tiled pyramid per frame beside
// the page, never wider than the photos show the box, named in the data
// file's description; a later export replaces the pyramids whole, and a
// folder of that name that is not ours is refused before any photo is read.
TEST(CliExport, DeepZoomWritesAPyramidPerFrame) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 2, 1000, 750);  // the box shows 800 x 600 of each photo
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";
  const auto page = dir / "page";
  std::filesystem::create_directory(page);
  auto exportPage = [&](const std::string& zoom) {
    return std::system(("'" + cli + "' export page '" + (dir / "p.kvj").string() + "' '" + page.string() +
                        "' --theme シンプル --design カード --width 400 --zoom-width " + zoom + " >/dev/null 2>&1")
                           .c_str());
  };
  ASSERT_EQ(exportPage("3000"), 0);
  const auto tiles = page / "kavzoom_tiles";
  for (const char* name : {"f000.dzi", "f001.dzi", "f000_files/0/0_0.jpg", "f001_files/10/3_2.jpg", "kavtiles.txt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(tiles / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(tiles / "f000_files/11"));  // 800 px wide: levels 0 to 10
  SwfFile swf;
  std::string error;
  ASSERT_TRUE(ReadSwfFile((page / "kavdata.swf").string(), swf, error)) << error;
  const auto description = TMovieDescription::Of(swf.tags);
  ASSERT_TRUE(description && description->zoom);
  EXPECT_EQ(*description->zoom, (TZoomTiles{800, 600, 126, 1, "kavzoom_tiles"}));

  test::WriteText(tiles / "f007.dzi", "left by an export of more frames");
  ASSERT_EQ(exportPage("600"), 0);
  EXPECT_FALSE(std::filesystem::exists(tiles / "f007.dzi"));
  EXPECT_TRUE(std::filesystem::is_regular_file(tiles / "f001_files/10/2_1.jpg"));  // 600 x 450
  for (const auto& entry : std::filesystem::directory_iterator(page))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();  // nothing half-made stays behind

  std::filesystem::remove(tiles / "kavtiles.txt");
  EXPECT_NE(exportPage("600"), 0);
  EXPECT_TRUE(std::filesystem::exists(tiles / "f000.dzi"));  // not ours to replace: left as it is
}

// A poster small enough to travel in the page's first round trip is in the
// page (and the snippet) itself, in the frames' own format; a larger one is
// named by its file, as the JPEG page set's is.
TEST(CliExport, ASmallPosterTravelsInThePage) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 2, 1600, 1200, 0);  // busy patterns: a poster of tens of kilobytes
  // A product on a plain backdrop: its poster is a few kilobytes.
  Bitmap24 plain(1600, 1200, 235);
  for (int y = 400; y < 900; ++y)
    for (int x = 600; x < 1000; ++x) plain.Row(y)[3 * x] = 40;
  test::SaveJpeg(dir / "plain.jpg", plain);
  test::WriteText(dir / "plain.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + (dir / "plain.jpg").string() + "\r\n");
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";
  for (const auto& [project, frames] : {std::pair{"plain", "webp"}, std::pair{"p", "jpeg"}}) {
    const auto page = dir / frames;
    std::filesystem::create_directory(page);
    ASSERT_EQ(std::system(("'" + cli + "' export page '" + (dir / (std::string(project) + ".kvj")).string() + "' '" +
                           page.string() + "' --theme シンプル --design カード --width 1000 --frames " + frames +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string html, embed, error;
    ASSERT_TRUE(ReadWholeFile(page / "kavzoom.html", html, error)) << error;
    ASSERT_TRUE(ReadWholeFile(page / "embed.html", embed, error)) << error;
    const std::string inlined = "<img class=\"kz-poster\" src=\"data:image/webp;base64,";
    if (std::string(frames) == "webp") {
      const size_t at = html.find(inlined);
      ASSERT_NE(at, std::string::npos);
      const size_t end = html.find('"', at + inlined.size());
      EXPECT_LE((end - at - inlined.size()) * 3 / 4, kInlinePosterBytes);
      EXPECT_NE(embed.find(inlined), std::string::npos);
    } else {
      EXPECT_NE(html.find("<img class=\"kz-poster\" src=\"kavposter.jpg\""), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(page / "kavposter.jpg"));  // for pages of the user's own
  }
}

// A photo of the empty backdrop keys a backdrop no frame explains alone (a
// busy pattern): white around the product, the product kept. One of another
// size than the photos is refused, naming it, before anything is written.
TEST(CliExport, TheEmptyBackdropsPhotoKeysWhatNoFrameExplains) {
  test::TempDir dir;
  test::WritePhotoProject(dir.path(), 1, 800, 600);  // p0.jpg: a busy pattern
  Bitmap24 shot = IKBitmapFromDib(IKFileLoad(dir / "p0.jpg"));
  ASSERT_FALSE(shot.Empty());
  for (int y = 200; y < 450; ++y)
    for (int x = 300; x < 500; ++x) shot.Row(y)[3 * x] = 40, shot.Row(y)[3 * x + 1] = 60, shot.Row(y)[3 * x + 2] = 200;
  test::SaveJpeg(dir / "shot.jpg", shot, 95);
  test::SaveJpeg(dir / "small.jpg", Bitmap24(400, 300, 200));
  test::WriteText(dir / "one.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + (dir / "shot.jpg").string() + "\r\n");
  const auto run = [&](const std::string& reference, const std::string& out, std::ostringstream& err) {
    std::ostringstream said;
    return RunCli({"export", "swf", (dir / "one.kvj").string(), (dir / out).string(), "--width", "400", "--backdrop",
                   "white", "--shadow", "remove", "--backdrop-reference", reference}, said, err);
  };
  std::ostringstream err;
  ASSERT_EQ(run((dir / "p0.jpg").string(), "o.swf", err), 0) << err.str();
  EXPECT_EQ(err.str().find("the backdrop of frame 1"), std::string::npos) << err.str();
  TMovieView view;
  std::string error;
  ASSERT_TRUE(ReadMovieView(test::ReadBytes(dir / "o.swf"), view, error)) << error;
  const Bitmap24 pixels = IKBitmapFromDib(IKFrameFromBytes(*view.Picture(view.frames[0])));
  ASSERT_FALSE(pixels.Empty());
  for (const auto& [x, y] : {std::pair{3, 3}, std::pair{pixels.Width() - 4, pixels.Height() - 4}, std::pair{60, 150}})
    for (int c = 0; c < 3; ++c) EXPECT_GE(pixels.Row(y)[3 * x + c], 250) << x << "," << y;
  const uint8_t* middle = pixels.Row(pixels.Height() / 2) + 3 * (pixels.Width() / 2);
  EXPECT_LT(middle[0], 80);  // the product stays
  EXPECT_GT(middle[2], 170);

  std::ostringstream refused;
  EXPECT_EQ(run((dir / "small.jpg").string(), "small.swf", refused), 1);
  EXPECT_NE(refused.str().find("small.jpg"), std::string::npos) << refused.str();
  EXPECT_NE(refused.str().find("the empty-backdrop photo: not the size of the project's photos (800 x 600)"),
            std::string::npos) << refused.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "small.swf"));
}

// The backdrop options: white behind the product in the data file's frames
// (the project's own setting stays as it is), a bad value refused before
// anything is read, and a frame with no backdrop to key left as it was, said;
// transparent only where the frames keep alpha.
// Even light says so when nothing stands still to tell the photos' light by
// (a sweep blown white about a product that changes all over), and is quiet
// where a plain backdrop tells it.
TEST(CliExport, EvenLightSaysWhenNothingTellsTheLight) {
  test::TempDir dir;
  std::mt19937 random(4);
  std::uniform_int_distribution<int> paint(30, 200);
  std::string blown = "[project]\r\nitemCount=4\r\n", grey = blown;
  for (int i = 0; i < 4; ++i) {
    Bitmap24 white(320, 240, 255), plain(320, 240, static_cast<uint8_t>(170 + 12 * (i % 2)));
    for (int y = 80; y < 170; ++y)
      for (int x = 110; x < 210; ++x)
        for (int c = 0; c < 3; ++c) white.Row(y)[3 * x + c] = static_cast<uint8_t>(paint(random)), plain.Row(y)[3 * x + c] = 50;
    const std::string w = "w" + std::to_string(i) + ".jpg", g = "g" + std::to_string(i) + ".jpg";
    test::SaveJpeg(dir / w, white);
    test::SaveJpeg(dir / g, plain);
    blown += "[projectItem" + std::to_string(i) + "]\r\nname=" + (dir / w).string() + "\r\n";
    grey += "[projectItem" + std::to_string(i) + "]\r\nname=" + (dir / g).string() + "\r\n";
  }
  // A sweep a little short of white that the brighter photos blow: those are named.
  std::string bright = "[project]\r\nitemCount=6\r\n";
  for (int i = 0; i < 6; ++i) {
    Bitmap24 shot(320, 240, static_cast<uint8_t>(i % 3 == 1 ? 252 : 234));
    for (int y = 80; y < 170; ++y)
      for (int x = 110; x < 210; ++x)
        for (int c = 0; c < 3; ++c) shot.Row(y)[3 * x + c] = static_cast<uint8_t>(paint(random) / 4 + 200);
    const std::string b = "b" + std::to_string(i) + ".jpg";
    test::SaveJpeg(dir / b, shot);
    bright += "[projectItem" + std::to_string(i) + "]\r\nname=" + (dir / b).string() + "\r\n";
  }
  test::WriteText(dir / "blown.kvj", blown);
  test::WriteText(dir / "grey.kvj", grey);
  test::WriteText(dir / "bright.kvj", bright);
  const std::string nothing = "even light: nothing in the photos' backdrop stands still", one = "nothing still tells the light of ";
  for (const auto& [project, saysNothing, named] :
       {std::tuple{"blown.kvj", true, 0}, std::tuple{"grey.kvj", false, 0}, std::tuple{"bright.kvj", false, 2}}) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"export", "swf", (dir / project).string(), (dir / "o.swf").string(), "--width", "320",
                      "--even-light"}, out, err), 0)
        << err.str();
    const std::string said = err.str();
    EXPECT_EQ(said.find(nothing) != std::string::npos, saysNothing) << project << ": " << said;
    int count = 0;
    for (size_t at = said.find(one); at != std::string::npos; at = said.find(one, at + 1)) ++count;
    EXPECT_EQ(count, named) << project << ": " << said;
    if (named > 0) {
      EXPECT_NE(said.find((dir / "b1.jpg").string()), std::string::npos) << said;
    }
  }
}

TEST(CliExport, TheBackdropOptionsMakeTheBackdropWhiteOrTransparent) {
  test::TempDir dir;
  Bitmap24 plain(800, 600, 200);
  for (int y = 200; y < 450; ++y)
    for (int x = 300; x < 500; ++x) plain.Row(y)[3 * x] = 40, plain.Row(y)[3 * x + 1] = 60;
  test::SaveJpeg(dir / "plain.jpg", plain);
  test::WritePhotoProject(dir.path(), 1, 800, 600);  // p0.jpg: a busy pattern, no backdrop to find
  test::WriteText(dir / "two.kvj", "[project]\r\nitemCount=2\r\n[projectItem0]\r\nname=" + (dir / "plain.jpg").string() +
                                       "\r\n[projectItem1]\r\nname=" + (dir / "p0.jpg").string() + "\r\n");
  std::ostringstream out, err;
  ASSERT_EQ(RunCli({"export", "swf", (dir / "two.kvj").string(), (dir / "o.swf").string(), "--width", "400",
                    "--backdrop", "white", "--shadow", "remove"}, out, err), 0)
      << err.str();
  EXPECT_NE(err.str().find("the backdrop of frame 2 left as it was: "), std::string::npos) << err.str();
  TMovieView view;
  std::string error;
  ASSERT_TRUE(ReadMovieView(test::ReadBytes(dir / "o.swf"), view, error)) << error;
  const IKImage first = IKFrameFromBytes(*view.Picture(view.frames[0]));
  const Bitmap24 pixels = IKBitmapFromDib(first);
  ASSERT_FALSE(pixels.Empty());
  for (const auto& [x, y] : {std::pair{3, 3}, std::pair{pixels.Width() - 4, pixels.Height() - 4}})
    for (int c = 0; c < 3; ++c) EXPECT_GE(pixels.Row(y)[3 * x + c], 250) << x << "," << y;
  const uint8_t* middle = pixels.Row(pixels.Height() / 2) + 3 * (pixels.Width() / 2);
  EXPECT_LT(middle[0], 80);  // the product stays

  std::ostringstream bad;
  EXPECT_EQ(RunCli({"export", "swf", (dir / "none.kvj").string(), (dir / "x.swf").string(), "--width", "400",
                    "--backdrop", "grey"}, out, bad), 2);
  EXPECT_NE(bad.str().find("--backdrop is keep, white, transparent or a colour #RRGGBB"), std::string::npos);

  // Transparent: refused where the frames have no alpha, before anything is written.
  std::ostringstream refused;
  EXPECT_NE(RunCli({"export", "swf", (dir / "two.kvj").string(), (dir / "t.swf").string(), "--width", "400",
                    "--backdrop", "transparent"}, out, refused), 0);
  EXPECT_NE(refused.str().find("a transparent backdrop needs frames with alpha"), std::string::npos) << refused.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "t.swf"));
  // A page set's WebP frames: the keyed one see-through around the product,
  // the one left as it was opaque; the description says so.
  const auto page = dir / "page";
  std::filesystem::create_directory(page);
  const std::string cli = std::string(KAV_PROGRAM_DIR) + "/kavelin-cli";
  ASSERT_EQ(std::system(("'" + cli + "' export page '" + (dir / "two.kvj").string() + "' '" + page.string() +
                         "' --theme シンプル --design カード --width 400 --frames webp --backdrop transparent >/dev/null 2>&1")
                            .c_str()),
            0);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(page / "kavframes.txt", text, error)) << error;
  EXPECT_NE(text.find("\nalpha 1\n"), std::string::npos) << text;
  int w = 0, h = 0, w1 = 0, h1 = 0;
  const std::vector<uint8_t> keyed = IKRgbaFromBytes(test::ReadBytes(page / "f000.webp"), w, h),
                             left = IKRgbaFromBytes(test::ReadBytes(page / "f001.webp"), w1, h1);
  ASSERT_EQ(keyed.size(), size_t(w) * h * 4);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(keyed[(3 * size_t(w) + 3) * 4 + 3], 0);
  const uint8_t* product = &keyed[((size_t(h) / 2) * w + w / 2) * 4];
  EXPECT_EQ(product[3], 255);
  EXPECT_LT(product[2], 80);  // RGBA: its blue
  uint8_t lowest = 255;
  for (size_t i = 3; i < left.size(); i += 4) lowest = std::min(lowest, left[i]);
  EXPECT_EQ(lowest, 255);

  // Deep zoom: the tiles get the frames' backdrop too; they have no alpha, so transparent is refused with them.
  const auto zoomed = dir / "zoomed";
  std::filesystem::create_directory(zoomed);
  const std::string zoom = "'" + cli + "' export page '" + (dir / "two.kvj").string() + "' '" + zoomed.string() +
                           "' --theme シンプル --design カード --width 400 --zoom-width 800 --backdrop ";
  ASSERT_EQ(std::system((zoom + "white >/dev/null 2>&1").c_str()), 0);
  const IKImage corner = IKFrameFromBytes(test::ReadBytes(zoomed / "kavzoom_tiles" / "f000_files" / "10" / "0_0.jpg"));
  const Bitmap24 tile = IKBitmapFromDib(corner);
  ASSERT_FALSE(tile.Empty());
  for (int c = 0; c < 3; ++c) EXPECT_GE(tile.Row(2)[3 * 2 + c], 250) << "the zoomed backdrop as shot";
  EXPECT_NE(std::system((zoom + "transparent --frames webp >/dev/null 2>&1").c_str()), 0);
}

}  // namespace kav
