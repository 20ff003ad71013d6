/*
 * Runs the jpeg2swf command line in process, with argument lists and string streams. One test
 * reads the finished movie back and checks its frame count, rate, stage size and picture tags. The
 * other checks that each refused call gives its exit status and message and leaves an existing
 * output file as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "common/ImageKit7.h"
#include "support/TestSupport.h"
#include "swf/SwfReader.h"
#include "tools/Jpeg2Swf.h"

namespace kav {

TEST(Jpeg2Swf, FramesAtTheRateReencodedAtTheQuality) {
  test::TempDir dir;
  std::vector<std::string> args{"-r", "12", "-q", "40", "-o", (dir / "m o v.swf").string()};
  for (int i = 0; i < 3; ++i) {
    const auto frame = dir / ("f" + std::to_string(i) + ".jpg");
    test::SaveJpeg(frame, test::PatternBitmap(160, 120), 95);
    args.push_back(frame.string());
  }
  std::ostringstream out, err;
  ASSERT_EQ(Jpeg2SwfCommandLine(args, out, err), 0) << err.str();
  SwfFile movie;
  std::string error;
  ASSERT_TRUE(ReadSwfFile((dir / "m o v.swf").string(), movie, error)) << error;
  EXPECT_EQ(movie.frameCount, 3);
  // The rate is 8.8 fixed point, so 12 becomes 3072; the stage is in twips, 20 to the pixel, so
  // 160 pixels become 3200.
  EXPECT_EQ(movie.frameRate, 12 * 256);
  EXPECT_EQ(movie.frameSize.xMax, 160 * 20);
  EXPECT_EQ(movie.frameSize.yMax, 120 * 20);
  // Each picture is the frame re-encoded at quality 40: smaller than the quality-95 source.
  const auto source = test::ReadBytes(dir / "f0.jpg");
  size_t pictures = 0;
  // Tag 21 is DefineBitsJPEG2, a character id followed by the picture data. The frames hold the
  // same pattern, so f0.jpg can stand for each of them.
  for (const SwfTag& tag : movie.tags)
    if (tag.code == 21) {
      ++pictures;
      EXPECT_LT(tag.body.size(), source.size());
    }
  EXPECT_EQ(pictures, 3u);
}

TEST(Jpeg2Swf, RefusesWhatItCannotUseAndWritesNothing) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a.jpg", test::PatternBitmap(16, 12));
  test::SavePng(dir / "b.png", test::PatternBitmap(16, 12));
  // Opening a pipe for reading normally blocks until a writer appears, so a tool that simply
  // opened it would hang here instead of answering.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  test::WriteText(dir / "out.swf", "earlier");
  const std::string out = (dir / "out.swf").string(), a = (dir / "a.jpg").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 1 goes with input files that cannot be used, 2 with a wrong command line.
  const Case cases[] = {
      {{"-r", "8", "-q", "75", "-o", out, (dir / "none.jpg").string()}, 1, "cannot read"},
      {{"-r", "8", "-q", "75", "-o", out, (dir / "pipe.jpg").string()}, 1, "cannot read"},
      {{"-r", "8", "-q", "75", "-o", out, a, (dir / "b.png").string()}, 1, "not a JPEG"},
      {{"-r", "8", "-q", "0", "-o", out, a}, 2, "1 to 100"},
      {{"-r", "0", "-q", "75", "-o", out, a}, 2, "1 to 120"},
      {{"-r", "8", "--fast", "-o", out, a}, 2, "unknown option --fast"},
      {{"-r", "8", "-q", "75", a}, 2, "give -r, -q, -o"},
  };
  for (const Case& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(Jpeg2SwfCommandLine(c.args, o, e), c.status) << e.str();
    EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    const auto kept = test::ReadBytes(dir / "out.swf");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
  }
  std::ostringstream o, e;
  EXPECT_EQ(Jpeg2SwfCommandLine({"--help"}, o, e), 0);
  EXPECT_NE(o.str().find("usage: jpeg2swf -r RATE -q QUALITY -o OUT.swf"), std::string::npos);
}

}  // namespace kav
