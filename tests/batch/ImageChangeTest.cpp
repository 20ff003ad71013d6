/*
 * Exercises the resizing of pictures, from the size arithmetic and the settings up to whole
 * conversions and command line runs on real files. The file tests work in a temporary folder of
 * their own: they write a source picture, run TImageChange or PixlotteCommandLine on it, and read
 * the result back to compare size, format, metadata or outcome. The command line tests also check
 * messages and exit codes, which here are 0 for success, 1 when something was not converted and 2
 * for wrong arguments.
 */
#include <gtest/gtest.h>
#include <vips/vips8>
#include <sys/stat.h>

#include <sstream>

#include "batch/ImageChange.h"
#include "batch/PixlotteModel.h"
#include "batch/PixlotteRun.h"
#include "common/ImageKit7.h"
#include "support/TestSupport.h"

namespace kav {

// The wanted size applies to the width or, with fitWidth false, to the height, and the other side
// follows the aspect, rounded to the nearest. For 1024 × 768 at height 500 that is 1024 × 500 /
// 768 = 666.7, so 667.
TEST(Pixlotte, FittedSizes) {
  struct Case {
    int w, h, size;
    bool fitWidth, skip;
    std::optional<TNewSize> expected;
  };
  const Case cases[] = {
      {1024, 768, 800, true, true, TNewSize{800, 600}},
      {1024, 768, 500, false, true, TNewSize{667, 500}},
      {640, 480, 1000, true, true, std::nullopt},  // would be enlarged: skipped
      {640, 480, 1000, true, false, TNewSize{1000, 750}},
      {640, 480, 640, true, true, TNewSize{640, 480}},  // the same size is converted
      {3, 2, 10, true, false, TNewSize{10, 7}},         // 6.67
      {4, 2, 10, false, false, TNewSize{20, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(FittedSize(c.w, c.h, c.size, c.fitWidth, c.skip), c.expected) << c.w;
}

// Results stay within 10 and 4000, even for more digits than an integer holds. A number ends at a
// later sign or point, so "12+3" gives 12, but a letter spoils the whole text, and a leading zero
// gives 10 rather than 123.
TEST(Pixlotte, SizeTextNormalisation) {
  const std::pair<const char*, int> cases[] = {{"0123", 10}, {"-50", 10},    {"+700", 700}, {"12+3", 12},
                                               {"12.5-3", 12}, {"+1.5", 10}, {"99999", 4000}, {"", 10},
                                               {"+", 10},     {"-5-5", 10},  {".5", 10},     {"1000", 1000},
                                               {"1x", 10},    {"99999999999999999999", 4000},
                                               // Full width, as a Japanese input method types them.
                                               {"８００", 800}, {"＋１２０", 120}, {"－５", 10},  {"８x", 10}};
  for (const auto& [text, size] : cases) EXPECT_EQ(NormaliseSize(text), size) << text;
}

TEST(Pixlotte, ListPreviewAndSettingsRules) {
  std::vector<std::string> list;
  EXPECT_EQ(AddFiles(list, {"/a/x.jpg", "/b/x.jpg"}), 0);  // an empty list takes the batch whole
  // Names are compared without their folders but with their case, so X.jpg goes in beside x.jpg.
  // The 3 is not the number of files refused, which is two; it equals the matches by name, two for
  // /c/x.jpg and one for /d/y.png.
  EXPECT_EQ(AddFiles(list, {"/c/x.jpg", "/c/X.jpg", "/c/y.png", "/d/y.png"}), 3);
  EXPECT_EQ(list, (std::vector<std::string>{"/a/x.jpg", "/b/x.jpg", "/c/X.jpg", "/c/y.png"}));

  // The results are left, top, right and bottom within the preview area. The wide picture takes
  // the full width of 174, the tall one the full height of 131 and is centred across.
  EXPECT_EQ(PreviewRect(174, 131, 1600, 1200), (TFitRect{0, 0, 174, 130}));  // 130.5 → 130, top 0.5 → 0
  EXPECT_EQ(PreviewRect(174, 131, 100, 400), (TFitRect{70, 0, 103, 131}));    // 32.75 wide, left 70.5: enlarged

  TPixlotteSettings defaults = ReadPixlotteSettings(TIniFile{});
  EXPECT_TRUE(defaults.fitWidth && defaults.saveOver && defaults.skipEnlarging);
  EXPECT_EQ(defaults.scale, 1000);
  // The choice is stored as two keys, one for each button. rbtnHeight=1 alone is enough to turn
  // fitting by width off, and writing that choice sets rbtnWidth to 0, as checked at the end.
  EXPECT_FALSE(ReadPixlotteSettings(TIniFile::FromText("[History]\nrbtnHeight=1\n")).fitWidth);
  TIniFile ini;
  TPixlotteSettings s;
  s.scale = 640;
  s.fitWidth = false;
  s.left = 30;
  WritePixlotteSettings(ini, s);
  const TPixlotteSettings back = ReadPixlotteSettings(ini);
  EXPECT_EQ(back.scale, 640);
  EXPECT_FALSE(back.fitWidth);
  EXPECT_EQ(back.left, 30);
  EXPECT_EQ(ini.ReadString("History", "rbtnWidth", ""), "0");
}

TEST(Pixlotte, EachFormatIsWrittenInItsOwnFormat) {
  test::TempDir dir;
  const Bitmap24 picture = test::PatternBitmap(400, 300);
  struct Case {
    std::string name;
    bool (*save)(const std::filesystem::path&, const IKImage&);
    int format;
  };
  // The savers that take a quality are wrapped in lambdas without captures, which convert to the
  // plain function pointer; the others match it directly.
  const Case cases[] = {
      {"a.jpg", [](const std::filesystem::path& p, const IKImage& i) { return IKJpegFileSave(p, i, 92); }, FormatJpeg},
      {"b.png", &IKPngFileSave, FormatPng},
      {"c.tif", &IKTiffFileSave, FormatTiff},
      {"d.bmp", &IKBmpFileSave, FormatBmp},
      {"e.gif", &IKGifFileSave, FormatGif89},
      {"g.webp", [](const std::filesystem::path& p, const IKImage& i) { return IKWebpFileSave(p, i, 92); }, FormatWebp},
  };
  std::filesystem::create_directory(dir / "out");
  for (const Case& c : cases) {
    ASSERT_TRUE(c.save(dir / c.name, IKDibFromBitmap(picture)));
    TImageChange change;
    change.SetSize(200);
    // The three flags are fitting by width, skipping what would be enlarged, and overwriting. 400
    // × 300 at width 200 has to come out 150 high.
    ASSERT_EQ(change.Convert(dir / c.name, dir / "out" / c.name, true, true, false), TImageChange::Outcome::Written)
        << c.name;
    ImageFileInfo info;
    ASSERT_TRUE(IKFileType(dir / "out" / c.name, info));
    EXPECT_EQ(info.width, 200);
    EXPECT_EQ(info.height, 150);
    // Either GIF version counts as right, so the older one is mapped to the newer before
    // comparing.
    EXPECT_EQ(info.format == FormatGif87 ? FormatGif89 : info.format, c.format) << c.name;
    if (c.format == FormatJpeg) {
      // Quality 75: the first entry of the standard luminance table (16) scaled by 50 %.
      const auto bytes = test::ReadBytes(dir / "out" / c.name);
      // The search starts behind the 2-byte start marker and stops at FF DB, which opens a
      // quantisation table. Two length bytes and one byte for the table's number follow, so its
      // first entry is at dqt + 5.
      size_t dqt = 2;
      while (dqt + 5 < bytes.size() && !(bytes[dqt] == 0xFF && bytes[dqt + 1] == 0xDB)) ++dqt;
      ASSERT_LT(dqt + 5, bytes.size()) << c.name;
      EXPECT_EQ(bytes[dqt + 5], 8) << c.name;
    }
  }
}

// Only what the name promises is decoded: a JPEG named .png is refused, not sniffed.
TEST(Pixlotte, AFileIsReadOnlyAsTheFormatItsNameSays) {
  test::TempDir dir;
  // The saver decides the format and the path is just a path, so this puts JPEG data under a .png
  // name.
  ASSERT_TRUE(IKJpegFileSave(dir / "f.png", IKDibFromBitmap(test::PatternBitmap(40, 30)), 92));
  TImageChange change;
  change.SetSize(20);
  EXPECT_EQ(change.Convert(dir / "f.png", dir / "out.png", true, true, false), TImageChange::Outcome::NotAnImage);
  EXPECT_NE(IKLastError().find("the file holds JPEG, not the PNG its name says"), std::string::npos) << IKLastError();
}

// A portrait phone photo stores landscape pixels and says "turn" in its EXIF:
// the output stands upright with the photo's own aspect, and says nothing more.
TEST(Pixlotte, PhotosTurnedByTheirExifKeepTheirAspect) {
  test::TempDir dir;
  // A picture of a single colour, 400 × 200. copy() gives an image of its own, as libvips wants
  // before metadata is changed.
  vips::VImage stored = vips::VImage::black(400, 200).new_from_image({200, 100, 50}).copy();
  stored.set("orientation", 6);
  stored.jpegsave((dir / "phone.jpg").c_str());
  ImageFileInfo in;
  ASSERT_TRUE(IKFileType(dir / "phone.jpg", in));
  // Orientation 6 asks a viewer to turn the picture a quarter clockwise. The stored 400 × 200 is
  // thus seen as 200 × 400, and a width of 100 has to give a height of 200.
  EXPECT_EQ(in.orientation, 6);
  EXPECT_EQ(in.UprightWidth(), 200);
  TImageChange change;
  change.SetSize(100);
  ASSERT_EQ(change.Convert(dir / "phone.jpg", dir / "out.jpg", true, false, false), TImageChange::Outcome::Written);
  ImageFileInfo out;
  ASSERT_TRUE(IKFileType(dir / "out.jpg", out));
  EXPECT_EQ(out.width, 100);
  EXPECT_EQ(out.height, 200);  // not squashed into 100 × 50
  EXPECT_EQ(out.orientation, 1);
}

// The camera's data goes with the resized photo (its orientation now upright),
// at the quality asked for.
TEST(Pixlotte, KeepsTheCamerasDataAtTheQualityAsked) {
  test::TempDir dir;
  vips::VImage stored = vips::VImage::black(400, 200).new_from_image({200, 100, 50}).copy();
  stored.set("orientation", 6);
  stored.set("exif-ifd0-Make", "Kavelin Test Camera");
  stored.set("exif-ifd0-Model", "KT-1");
  const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><kav>shot 7</kav></x:xmpmeta>";
  vips_image_set_blob_copy(stored.get_image(), "xmp-data", xmp.data(), xmp.size());
  VipsBlob* srgb = nullptr;
  ASSERT_EQ(vips_profile_load("srgb", &srgb, nullptr), 0);
  size_t profileSize = 0;
  // `profile` points into the blob, so the blob may be released only after the image has taken its
  // copy.
  const void* profile = vips_blob_get(srgb, &profileSize);
  vips_image_set_blob_copy(stored.get_image(), "icc-profile-data", profile, profileSize);
  vips_area_unref(reinterpret_cast<VipsArea*>(srgb));
  stored.jpegsave((dir / "cam.jpg").c_str());
  // Gives -1 when the file has no such table, so the comparison fails with a clear value instead
  // of reading past the end.
  auto firstQuantiser = [](const std::filesystem::path& file) {  // the luminance table's DC step
    const auto bytes = test::ReadBytes(file);
    size_t dqt = 2;
    while (dqt + 5 < bytes.size() && !(bytes[dqt] == 0xFF && bytes[dqt + 1] == 0xDB)) ++dqt;
    return dqt + 5 < bytes.size() ? int(bytes[dqt + 5]) : -1;
  };
  for (int quality : {30, 95}) {
    TImageChange change;
    change.SetSize(100);
    change.SetQuality(quality);
    const auto out = dir / ("q" + std::to_string(quality) + ".jpg");
    ASSERT_EQ(change.Convert(dir / "cam.jpg", out, true, false, false), TImageChange::Outcome::Written);
    const vips::VImage written = vips::VImage::new_from_file(out.c_str());
    EXPECT_EQ(written.width(), 100);
    EXPECT_EQ(written.height(), 200);
    // get_typeof gives 0 for a field that is absent. Asking first turns lost metadata into an
    // ordinary test failure, where the getter would throw.
    ASSERT_NE(written.get_typeof("exif-ifd0-Make"), 0u);
    EXPECT_NE(std::string(written.get_string("exif-ifd0-Make")).find("Kavelin Test Camera"), std::string::npos);
    EXPECT_EQ(written.get_int("orientation"), 1);  // upright now, not turned again by a viewer
    size_t length = 0;
    ASSERT_NE(written.get_typeof("xmp-data"), 0u);
    const void* kept = written.get_blob("xmp-data", &length);
    EXPECT_NE(std::string(static_cast<const char*>(kept), length).find("shot 7"), std::string::npos);
    ASSERT_NE(written.get_typeof("icc-profile-data"), 0u);
    written.get_blob("icc-profile-data", &length);
    // The profile is compared by length only, not byte by byte.
    EXPECT_EQ(length, profileSize);
  }
  // The usual JPEG scaling of the table's 16 explains both numbers: at 95 the factor is 200 - 2 ×
  // 95 = 10 %, so 1.6 becomes 2; at 30 it is 5000 / 30 = 166 %, so 26.56 becomes 27.
  EXPECT_EQ(firstQuantiser(dir / "q95.jpg"), 2);  // the library's table at 95; 8 at the default 75
  EXPECT_EQ(firstQuantiser(dir / "q30.jpg"), 27);
}

TEST(Pixlotte, SkipsRefusalsAndReplacingItsOwnSource) {
  test::TempDir dir;
  ASSERT_TRUE(IKJpegFileSave(dir / "a.jpg", IKDibFromBitmap(test::PatternBitmap(640, 480)), 90));
  TImageChange change;
  change.SetSize(1000);
  // Overwriting is on and the target does not exist, so only the enlarging from 640 to 1000 can
  // cause the skip.
  EXPECT_EQ(change.Convert(dir / "a.jpg", dir / "o.jpg", true, true, true), TImageChange::Outcome::Skipped);
  EXPECT_FALSE(std::filesystem::exists(dir / "o.jpg"));
  change.SetSize(320);
  // The target holds text rather than a picture, so finding "keep" afterwards shows that it was
  // not written to.
  test::WriteText(dir / "taken.jpg", "keep");
  EXPECT_EQ(change.Convert(dir / "a.jpg", dir / "taken.jpg", true, true, false), TImageChange::Outcome::Exists);
  const auto kept = test::ReadBytes(dir / "taken.jpg");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
  // Output folder = source folder, overwrite on: the source becomes its resized self.
  EXPECT_EQ(change.Convert(dir / "a.jpg", dir / "a.jpg", true, true, true), TImageChange::Outcome::Written);
  ImageFileInfo info;
  ASSERT_TRUE(IKFileType(dir / "a.jpg", info));
  EXPECT_EQ(info.width, 320);
  EXPECT_TRUE(IKBitmapFromDib(IKFileLoad(dir / "a.jpg")).Width() == 320);  // complete, not half-written
  // A pipe is counted as failed, never waited on; a readable but foreign format is unsupported.
  ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
  EXPECT_EQ(change.Convert(dir / "pipe.jpg", dir / "p.jpg", true, false, true), TImageChange::Outcome::Missing);
  test::WriteText(dir / "x.pcx", "P3\n2 2\n255\n0 0 0 255 255 255 0 0 0 255 255 255\n");  // a netpbm picture
  ImageFileInfo foreign;
  // Checked only where the picture's content is recognised at all, so the test also passes where
  // it is not.
  if (IKFileType(dir / "x.pcx", foreign)) {
    EXPECT_EQ(change.Convert(dir / "x.pcx", dir / "y.pcx", true, false, true), TImageChange::Outcome::Unsupported);
  }
}

TEST(Pixlotte, CommandLineConvertsAndReportsFailures) {
  test::TempDir dir;
  ASSERT_TRUE(IKJpegFileSave(dir / "a.jpg", IKDibFromBitmap(test::PatternBitmap(800, 600)), 90));
  ASSERT_TRUE(IKPngFileSave(dir / "b.png", IKDibFromBitmap(test::PatternBitmap(300, 200))));
  test::WriteText(dir / "c.jpg", "not a picture");
  const std::string out = (dir / "new folder" / "out").string();
  std::ostringstream o0, e0;
  // A missing output folder is refused, as by kavelin-cli: nothing is made.
  EXPECT_EQ(PixlotteCommandLine({"--width", "400", "-o", out, (dir / "a.jpg").string()}, o0, e0), 1);
  EXPECT_NE(e0.str().find("no such output folder: " + out), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
  std::filesystem::create_directories(out);
  std::ostringstream o, e;
  // One file for each outcome: a.jpg shrinks from 800 to 400, b.png is only 300 wide and may not
  // grow, and c.jpg cannot be decoded. A single failure makes the exit code 1, but the good file
  // is still written.
  EXPECT_EQ(PixlotteCommandLine({"--width", "400", "--no-enlarge", "-o", out, (dir / "a.jpg").string(),
                                 (dir / "b.png").string(), (dir / "c.jpg").string()},
                                o, e),
            1);
  EXPECT_NE(e.str().find("b.png: smaller than the size"), std::string::npos);
  EXPECT_NE(e.str().find("c.jpg: not a picture"), std::string::npos);
  EXPECT_EQ(o.str(), "1 converted, 2 failed or skipped\n");
  ImageFileInfo info;
  ASSERT_TRUE(IKFileType(std::filesystem::path(out) / "a.jpg", info));
  EXPECT_EQ(info.width, 400);
  std::ostringstream o2, e2;
  // A width of 5 is refused here, whereas NormaliseSize raises small values to 10. The second call
  // has a valid width but no output folder; both write to e2, which is searched for the hint about
  // -o.
  EXPECT_EQ(PixlotteCommandLine({"--width", "5", "-o", out, "x.jpg"}, o2, e2), 2);
  EXPECT_EQ(PixlotteCommandLine({"--width", "500", "x.jpg"}, o2, e2), 2);
  EXPECT_NE(e2.str().find("-o OUTDIR"), std::string::npos);
}

// The originals are never replaced by their own small copies on --overwrite alone.
TEST(Pixlotte, CommandLineKeepsTheOriginalsUnlessToldExplicitly) {
  test::TempDir dir;
  const std::string a = (dir / "a.jpg").string();
  ASSERT_TRUE(IKJpegFileSave(a, IKDibFromBitmap(test::PatternBitmap(800, 600)), 90));
  const auto original = test::ReadBytes(a);
  std::ostringstream o, e;
  // The output folder is the source's own, so output and input are the same path. Comparing all
  // bytes also catches a rewrite that kept the picture's size.
  EXPECT_EQ(PixlotteCommandLine({"--width", "400", "--overwrite", "-o", dir.path().string(), a}, o, e), 1);
  EXPECT_EQ(test::ReadBytes(a), original);
  EXPECT_NE(e.str().find(a + ": the output would replace the photo itself"), std::string::npos) << e.str();
  std::ostringstream o2, e2;
  EXPECT_EQ(PixlotteCommandLine({"--width", "400", "--overwrite", "--replace-originals", "-o", dir.path().string(), a},
                                o2, e2),
            0)
      << e2.str();
  ImageFileInfo info;
  ASSERT_TRUE(IKFileType(a, info));
  EXPECT_EQ(info.width, 400);
}

// Two sources of one name: the first is written, the second reported, every run the same.
TEST(Pixlotte, CommandLineSameNamesNeverRace) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::filesystem::create_directories(dir / "out");
  ASSERT_TRUE(IKJpegFileSave(dir / "a" / "x.jpg", IKDibFromBitmap(test::PatternBitmap(800, 600)), 90));
  ASSERT_TRUE(IKJpegFileSave(dir / "b" / "x.jpg", IKDibFromBitmap(test::PatternBitmap(600, 800)), 90));
  // Repeated with both settings, since an order that depended on timing could come out right once.
  // Overwriting is for files from before the run; it must not let the second source replace the
  // first one's output.
  for (bool overwrite : {false, true}) {
    for (int run = 0; run < 3; ++run) {
      std::vector<std::string> args{"--width", "300", "-o", (dir / "out").string(), (dir / "a" / "x.jpg").string(),
                                    (dir / "b" / "x.jpg").string()};
      if (overwrite) args.insert(args.begin(), "--overwrite");
      // Without this, the result of the previous run would make the first source fail too when
      // overwriting is off. Removing a file that is not there is no error.
      std::filesystem::remove(dir / "out" / "x.jpg");
      std::ostringstream o, e;
      EXPECT_EQ(PixlotteCommandLine(args, o, e), 1);
      EXPECT_EQ(o.str(), "1 converted, 1 failed or skipped\n");
      // The message names the output it is about, and the source it came from.
      EXPECT_NE(e.str().find((dir / "out" / "x.jpg").string() + ": an earlier file of the same name"),
                std::string::npos)
          << e.str();
      EXPECT_NE(e.str().find("(from " + (dir / "b" / "x.jpg").string() + ")"), std::string::npos);
      ImageFileInfo info;
      ASSERT_TRUE(IKFileType(dir / "out" / "x.jpg", info));
      // The height tells the sources apart: at width 300 the first gives 600 × 300 / 800 = 225,
      // while the second would give 400.
      EXPECT_EQ(info.height, 225);  // the first source's, a landscape
    }
  }
}

// The single-instance socket lies where no other user can listen in its place.
TEST(Pixlotte, TheInstanceSocketIsInAFolderOnlyTheUserEnters) {
  test::TempDir dir;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because the pointer from getenv may no longer hold once setenv changes the
  // variable.
  const std::string before = saved ? saved : "";
  std::filesystem::create_directory(dir / "run");
  std::filesystem::create_directory(dir / "open");
  // The modes are set explicitly because those of a newly created folder depend on the process's
  // umask.
  ASSERT_EQ(::chmod((dir / "run").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
  std::string error;
  ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  EXPECT_EQ(PixlotteInstanceSocket(error).parent_path(), dir / "run");
  // A runtime folder others may write to is not used: the private work folder is.
  ::setenv("XDG_RUNTIME_DIR", (dir / "open").c_str(), 1);
  const std::filesystem::path fallback = PixlotteInstanceSocket(error);
  ::unsetenv("XDG_RUNTIME_DIR");
  // A variable that is not set leads to the same place as a folder that is refused.
  EXPECT_EQ(PixlotteInstanceSocket(error), fallback);
  struct stat st {};
  ASSERT_EQ(::stat(fallback.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::getuid());
  // The mask 077 covers the rights of the group and of others: 0700 leaves 0, while 0750 would
  // leave 050.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // Puts the variable back for the tests that run later in this process. If it was not set at the
  // start, the unsetenv above has already restored that state.
  if (saved) ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
}

}  // namespace kav
