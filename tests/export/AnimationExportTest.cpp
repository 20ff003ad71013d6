// Animated pictures of the spin: WebP and GIF.
#include <gtest/gtest.h>

#include <sstream>
#include <vips/vips8>

#include "common/ImageKit7.h"
#include "editor/export/ExportWriters.h"
#include "support/TestSupport.h"
#include "tools/CliCommands.h"

namespace kav {

namespace {

// Photos of one colour each, so every page of the animation tells which photo it shows.
std::filesystem::path ColouredProject(const std::filesystem::path& dir, const std::vector<uint8_t>& greys) {
  std::string text = "[project]\r\nitemCount=" + std::to_string(greys.size()) + "\r\n";
  for (size_t i = 0; i < greys.size(); ++i) {
    const auto photo = dir / ("p" + std::to_string(i) + ".jpg");
    Bitmap24 picture(160, 120, greys[i]);
    test::SaveJpeg(photo, picture, 95);
    text += "[projectItem" + std::to_string(i) + "]\r\nname=" + photo.string() + "\r\n";
  }
  test::WriteText(dir / "p.kvj", text);
  return dir / "p.kvj";
}

}  // namespace

// Each photo is one page, in order, of the frame's size; the picture loops
// forever and shows each page for the asked rate's time.
TEST(AnimationExport, EveryPhotoIsAPageInOrderLoopingAtTheRate) {
  test::TempDir dir;
  const std::vector<uint8_t> greys{30, 90, 150, 210};
  const auto project = ColouredProject(dir.path(), greys);
  struct Row {
    const char* kind;
    const char* file;
    double tolerance;  // a GIF's palette and dither move the mean a little more
  };
  for (const Row& row : {Row{"webp", "spin.webp", 6}, Row{"gif", "spin $(x).gif", 8}}) {
    std::ostringstream out, err;
    const auto target = dir / row.file;
    ASSERT_EQ(RunCli({"export", row.kind, project.string(), target.string(), "--width", "100", "--fps", "10"}, out, err), 0)
        << err.str();
    EXPECT_NE(out.str().find("4 frames, 100 x 75"), std::string::npos) << out.str();
    const vips::VImage all = vips::VImage::new_from_file(target.c_str(), vips::VImage::option()->set("n", -1));
    EXPECT_EQ(all.get_int("n-pages"), 4) << row.kind;
    ASSERT_EQ(all.get_int("page-height"), 75) << row.kind;
    EXPECT_EQ(all.width(), 100);
    EXPECT_EQ(all.get_int("loop"), 0) << row.kind;  // forever
    EXPECT_EQ(all.get_array_int("delay"), std::vector<int>(4, 100)) << row.kind;
    for (int page = 0; page < 4; ++page) {
      const double mean = all.extract_area(0, page * 75, 100, 75).extract_band(0, vips::VImage::option()->set("n", 3)).avg();
      EXPECT_NEAR(mean, greys[static_cast<size_t>(page)], row.tolerance) << row.kind << " page " << page;
    }
  }
}

// A GIF has 256 colours a frame: a backdrop's smooth two-colour sweep must
// come out dithered, its local average following the sweep, not in bands.
TEST(AnimationExport, AGifSweepIsDitheredNotBanded) {
  test::TempDir dir;
  Bitmap24 sweep(400, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = sweep.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(x * 255 / 399), p[1] = static_cast<uint8_t>(y * 255 / 299), p[2] = 128;
    }
  const auto photo = dir / "sweep.png";
  ASSERT_TRUE(IKPngFileSave(photo, IKDibFromBitmap(sweep)));
  test::WriteText(dir / "p.kvj", "[project]\r\nitemCount=1\r\n[projectItem0]\r\nname=" + photo.string() +
                                     "\r\n[trimBox]\r\np1x=0\r\np1y=0\r\np2x=1\r\np2y=1\r\n");
  std::ostringstream out, err;
  const auto gif = dir / "s.gif";
  ASSERT_EQ(RunCli({"export", "gif", (dir / "p.kvj").string(), gif.string(), "--width", "400"}, out, err), 0) << err.str();
  const vips::VImage shown = vips::VImage::new_from_file(gif.c_str()).extract_band(0, vips::VImage::option()->set("n", 3));
  const vips::VImage source = vips::VImage::new_from_file(photo.c_str());
  ASSERT_EQ(shown.width(), source.width());
  // Over 8 × 8 blocks, what the eye averages: bands leave the block averages
  // off by their steps (about 1.8 levels on this sweep, undithered), a dither by a fraction of a level.
  const vips::VImage blocks = (shown.cast(VIPS_FORMAT_DOUBLE) - source.cast(VIPS_FORMAT_DOUBLE)).shrink(8, 8).abs();
  EXPECT_LT(blocks.avg(), 1.0);
}

TEST(AnimationExport, RefusesRatesAndSizesItCannotWrite) {
  test::TempDir dir;
  const auto project = ColouredProject(dir.path(), {50, 100});
  struct Row {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const std::string p = project.string(), o = (dir / "o.webp").string();
  const Row rows[] = {
      {{"export", "webp", p, o, "--width", "100", "--fps", "0"}, 2, "--fps must be a whole number from 1 to 60"},
      {{"export", "gif", p, o, "--width", "100", "--fps", "61"}, 2, "--fps must be a whole number from 1 to 60"},
      {{"export", "gif", p, o, "--fps", "10"}, 2, "--width"},
  };
  for (const Row& row : rows) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(row.args, out, err), row.code) << err.str();
    EXPECT_NE(err.str().find(row.says), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(o));
  }
  // An animated picture is encoded whole: a plan too large for that is refused before any frame is made.
  for (TExportKind kind : {TExportKind::AnimatedWebp, TExportKind::AnimatedGif}) {
    const auto writer = MakeExportWriter(kind);
    TExportFailure failure;
    EXPECT_TRUE(writer->CheckFrames({36, 1200, 900, {}}, failure));
    EXPECT_FALSE(writer->CheckFrames({1000, 2500, 1800, {}}, failure));
    EXPECT_NE(failure.detail.find("choose a smaller width"), std::string::npos) << failure.detail;
  }
}

}  // namespace kav
