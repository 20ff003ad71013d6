#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <zlib.h>

#include <vips/vips8>

#include "common/ImageKit7.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

IKImage Pattern(int w, int h) { return IKDibFromBitmap(test::PatternBitmap(w, h)); }

}  // namespace

TEST(ImageKit, FormatCodesOfFilesTheLayerWrote) {
  test::TempDir dir;
  IKImage img = Pattern(40, 30);
  struct Case {
    const char* name;
    bool (*save)(const fs::path&, const IKImage&);
    int code;
  };
  auto jpeg = [](const fs::path& p, const IKImage& i) { return IKJpegFileSave(p, i, 85); };
  const Case cases[] = {
      {"a.bmp", IKBmpFileSave, FormatBmp},   {"a.jpg", jpeg, FormatJpeg},       {"a.gif", IKGifFileSave, FormatGif89},
      {"a.tif", IKTiffFileSave, FormatTiff}, {"a.png", IKPngFileSave, FormatPng},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.save(dir / c.name, img)) << c.name;
    ImageFileInfo info;
    ASSERT_TRUE(IKFileType(dir / c.name, info)) << c.name;
    EXPECT_EQ(info.format, c.code) << c.name;
    EXPECT_EQ(info.width, 40) << c.name;
    EXPECT_EQ(info.height, 30) << c.name;
    EXPECT_EQ(IKFileLoad(dir / c.name).Width(), 40) << c.name;
  }
}

// Only the formats this program reads, as the name promises them, and no
// decode whose header says it would take more than the budget at once: tiny
// files that would each cost gigabytes are refused before decoding.
TEST(ImageKit, OnlyPromisedFormatsWithinTheDecodeBudget) {
  test::TempDir dir;
  const IKImage small = Pattern(40, 30);
  ASSERT_TRUE(IKWebpFileSave(dir / "a.webp", small, 90));
  ImageFileInfo info;
  ASSERT_TRUE(IKFileType(dir / "a.webp", info));
  EXPECT_EQ(info.format, FormatWebp);
  EXPECT_EQ(IKFileLoad(dir / "a.webp").Width(), 40);

  // Small pictures whose headers claim 14000 x 14000 pixels (under the pixel
  // limit): what a decode would cost is known from the header alone.
  auto claim = [&](const char* name, auto save, auto patch) {
    ASSERT_TRUE(save(dir / name));
    auto bytes = test::ReadBytes(dir / name);
    patch(bytes);
    test::WriteBytes(dir / name, bytes);
  };
  auto be16 = [](std::vector<uint8_t>& b, size_t at, unsigned v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); };
  claim("progressive.jpg",
        [&](const fs::path& p) {
          return IKJpegFileSave(p, small, 90) &&
                 std::system(("vips copy '" + p.string() + "' '" + p.string() + ".jpg[interlace]' && mv '" +
                              p.string() + ".jpg' '" + p.string() + "'").c_str()) == 0;
        },
        [&](std::vector<uint8_t>& b) {
          for (size_t i = 2; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC2) return be16(b, i + 5, 14000), be16(b, i + 7, 14000);
        });
  claim("interlaced.png",
        [&](const fs::path& p) {
          return IKPngFileSave(p, small) && std::system(("vips copy '" + p.string() + "' '" + p.string() +
                                                         ".png[interlace]' && mv '" + p.string() + ".png' '" +
                                                         p.string() + "'").c_str()) == 0;
        },
        [&](std::vector<uint8_t>& b) {
          be16(b, 18, 14000), be16(b, 22, 14000);
          const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
          for (int i = 0; i < 4; ++i) b[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        });
  // An animation of one small frame on a 14000 x 14000 canvas, built around
  // the picture chunk of a small WebP.
  ASSERT_TRUE(IKWebpFileSave(dir / "small.webp", small, 90));
  const auto source = test::ReadBytes(dir / "small.webp");
  std::vector<uint8_t> picture;
  for (size_t at = 12; at + 8 <= source.size();) {
    const size_t size = source[at + 4] | source[at + 5] << 8 | source[at + 6] << 16 | size_t(source[at + 7]) << 24;
    if (std::string(source.begin() + long(at), source.begin() + long(at) + 4) == "VP8 ")
      picture.assign(source.begin() + long(at), source.begin() + long(at + 8 + size + (size & 1)));
    at += 8 + size + (size & 1);
  }
  ASSERT_FALSE(picture.empty());
  auto le = [](std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto chunk = [&](std::vector<uint8_t>& b, const char* name, const std::vector<uint8_t>& body) {
    b.insert(b.end(), name, name + 4);
    le(b, uint32_t(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> vp8x, anim, anmf, body;
  le(vp8x, 0x02, 4), le(vp8x, 13999, 3), le(vp8x, 13999, 3);
  le(anim, 0, 4), le(anim, 0, 2);
  le(anmf, 0, 3), le(anmf, 0, 3), le(anmf, 39, 3), le(anmf, 29, 3), le(anmf, 100, 3), le(anmf, 0, 1);
  anmf.insert(anmf.end(), picture.begin(), picture.end());
  body = {'W', 'E', 'B', 'P'};
  chunk(body, "VP8X", vp8x), chunk(body, "ANIM", anim), chunk(body, "ANMF", anmf);
  std::vector<uint8_t> animation;
  chunk(animation, "RIFF", body);
  test::WriteBytes(dir / "large.webp", animation);
  test::WriteText(dir / "drawing.jpg", "<svg xmlns='http://www.w3.org/2000/svg' width='14000' height='14000'/>");
  test::WriteText(dir / "pixmap.jpg", "P3\n2 1\n255\n255 0 0 0 255 0\n");
  test::WriteText(dir / "a.ppm", "P3\n2 1\n255\n255 0 0 0 255 0\n");
  struct Row {
    const char* name;
    const char* says;
  };
  for (const Row& row : {Row{"progressive.jpg", "more than 512 MB"}, Row{"large.webp", "more than 512 MB"},
                         Row{"interlaced.png", "more than 512 MB"}, Row{"drawing.jpg", "not in a picture format"},
                         Row{"pixmap.jpg", "not in a picture format"}, Row{"a.ppm", "not in a picture format"}}) {
    EXPECT_FALSE(IKFileType(dir / row.name, info)) << row.name;
    EXPECT_NE(IKLastError().find(row.says), std::string::npos) << row.name << ": " << IKLastError();
    EXPECT_TRUE(IKFileLoadScaled(dir / row.name, 60, 60).Empty()) << row.name;
    EXPECT_TRUE(IKFileThumbnail(dir / row.name, 60, 60).Empty()) << row.name;
    EXPECT_TRUE(IKTrimFrame(dir / row.name, 0, {0, 0, 1000, 1000}, 100, 100).Empty()) << row.name;
  }
}

TEST(ImageKit, LosslessFormatsKeepEveryPixel) {
  test::TempDir dir;
  const Bitmap24 original = test::PatternBitmap(17, 9);
  ASSERT_TRUE(IKBmpFileSave(dir / "p.bmp", IKDibFromBitmap(original)));
  ASSERT_TRUE(IKPngFileSave(dir / "p.png", IKDibFromBitmap(original)));
  ASSERT_TRUE(IKTiffFileSave(dir / "p.tif", IKDibFromBitmap(original)));
  for (const char* name : {"p.bmp", "p.png", "p.tif"}) EXPECT_EQ(IKBitmapFromDib(IKFileLoad(dir / name)), original) << name;
}

TEST(ImageKit, JpegFramesAreBaseline) {
  test::TempDir dir;
  ASSERT_TRUE(IKJpegFileSave(dir / "f.jpg", Pattern(64, 48), 85));
  auto bytes = test::ReadBytes(dir / "f.jpg");
  std::string s(bytes.begin(), bytes.end());
  EXPECT_NE(s.find("\xFF\xC0"), std::string::npos);
  EXPECT_EQ(s.find("\xFF\xC2"), std::string::npos);
  EXPECT_EQ(bytes.back(), 0xD9);
}

TEST(ImageKit, ExactSizesAfterResizeRotationAndCut) {
  IKImage img = Pattern(401, 297);
  const std::pair<int, int> sizes[] = {{1, 1}, {133, 99}, {600, 445}, {1203, 891}, {401, 1}};
  for (auto [w, h] : sizes) {
    IKImage r = IKResize(img, w, h);
    EXPECT_EQ(r.Width(), w);
    EXPECT_EQ(r.Height(), h);
  }
  EXPECT_TRUE(IKResize(img, 0, 10).Empty());
  for (int angle : {9000, -9000, 27000, 45000}) {
    IKImage r = IKRotation(img, angle);
    EXPECT_EQ(r.Width(), 297) << angle;
    EXPECT_EQ(r.Height(), 401) << angle;
  }
  IKImage half = IKRotation(img, 18000);
  EXPECT_EQ(half.Width(), 401);
  IKImage tilted = IKRotation(img, 4500);  // enlarged canvas for any other angle
  EXPECT_GT(tilted.Width(), 401);
  EXPECT_GT(tilted.Height(), 401);
  IKImage cut = IKCutRectImage(img, {-10, -5, 90, 45});
  EXPECT_EQ(cut.Width(), 100);
  EXPECT_EQ(cut.Height(), 50);
}

TEST(ImageKit, QuarterTurnsAreExactAndCounterClockwise) {
  const Bitmap24 original = test::PatternBitmap(5, 3);
  IKImage img = IKDibFromBitmap(original);
  Bitmap24 left = IKBitmapFromDib(IKRotation(img, 9000));
  // A quarter turn to the left brings the top-right pixel to the top-left.
  ASSERT_EQ(left.Width(), 3);
  EXPECT_TRUE(std::equal(left.Row(0), left.Row(0) + 3, original.Row(0) + 4 * 3));
  for (int i = 0; i < 4; ++i) img = IKRotation(img, 9000);
  EXPECT_EQ(IKBitmapFromDib(img), original);
  EXPECT_EQ(IKBitmapFromDib(IKRotation(IKRotation(IKDibFromBitmap(original), 9000), -9000)), original);
}

TEST(ImageKit, CutOutsideIsWhiteGreyHasEqualChannels) {
  const Bitmap24 original = test::PatternBitmap(10, 10);
  Bitmap24 cut = IKBitmapFromDib(IKCutRectImage(IKDibFromBitmap(original), {-2, 8, 3, 12}));
  ASSERT_EQ(cut.Width(), 5);
  ASSERT_EQ(cut.Height(), 4);
  EXPECT_EQ(cut.Row(0)[0], 255);                                   // left of the picture
  EXPECT_TRUE(std::equal(cut.Row(0) + 6, cut.Row(0) + 9, original.Row(8)));  // (0, 8)
  EXPECT_EQ(cut.Row(3)[2 * 3 + 1], 255);                           // below it
  Bitmap24 grey = IKBitmapFromDib(IKSetGray(IKDibFromBitmap(original)));
  ASSERT_EQ(grey.Width(), 10);
  ASSERT_EQ(grey.Height(), 10);
  for (int y = 0; y < grey.Height(); ++y)
    for (int x = 0; x < grey.Width(); ++x) {
      const uint8_t* p = grey.Row(y) + x * 3;
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
    }
}

TEST(ImageKit, DrawScaledLandsInTheRectangleOnly) {
  Bitmap24 target(20, 20, 0);
  ASSERT_TRUE(IKImageOut(target, IKDibFromBitmap(test::SolidBitmap(4, 4, 200, 100, 50)), {15, 15, 25, 25}));
  EXPECT_EQ(target.Row(14)[14 * 3], 0);
  EXPECT_EQ(target.Row(15)[15 * 3], 200);
  EXPECT_EQ(target.Row(19)[19 * 3 + 2], 50);
}

TEST(ImageKit, ShrinkOnLoadGivesTheSizeAndLookOfAFullDecode) {
  test::TempDir dir;
  Bitmap24 photo(1600, 1200);
  for (int y = 0; y < 1200; ++y)
    for (int x = 0; x < 1600; ++x) {
      uint8_t* p = photo.Row(y) + x * 3;
      p[0] = static_cast<uint8_t>(x / 7);
      p[1] = static_cast<uint8_t>(y / 5);
      p[2] = static_cast<uint8_t>((x + y) / 11);
    }
  test::SaveJpeg(dir / "photo.jpg", photo, 92);
  Bitmap24 fast = IKBitmapFromDib(IKFileLoadScaled(dir / "photo.jpg", 150, 113));
  Bitmap24 full = IKBitmapFromDib(IKResize(IKFileLoad(dir / "photo.jpg"), 150, 113));
  ASSERT_EQ(fast.Width(), 150);
  ASSERT_EQ(fast.Height(), 113);
  ASSERT_EQ(full.Width(), 150);
  long total = 0;
  for (size_t i = 0; i < fast.Stride() * 113; ++i) total += std::abs(fast.Data()[i] - full.Data()[i]);
  EXPECT_LT(static_cast<double>(total) / (fast.Stride() * 113), 3.0);
}

TEST(ImageKit, BrokenFilesGiveFailureResults) {
  test::TempDir dir;
  test::SaveJpeg(dir / "whole.jpg", test::PatternBitmap(200, 150));
  auto bytes = test::ReadBytes(dir / "whole.jpg");
  bytes.resize(bytes.size() * 2 / 5);
  test::WriteBytes(dir / "truncated.jpg", bytes);
  test::WriteBytes(dir / "empty.jpg", {});
  test::WriteText(dir / "text.jpg", "this is not a picture at all\n");
  // A PNG is read top to bottom into the resize: a cut one must still fail, not come out half grey.
  ASSERT_TRUE(IKPngFileSave(dir / "whole.png", IKDibFromBitmap(test::PatternBitmap(400, 300))));
  auto png = test::ReadBytes(dir / "whole.png");
  png.resize(png.size() / 2);
  test::WriteBytes(dir / "truncated.png", png);
  for (const char* name : {"truncated.jpg", "empty.jpg", "text.jpg", "missing.jpg", "truncated.png"}) {
    EXPECT_TRUE(IKFileLoad(dir / name).Empty()) << name;
    EXPECT_TRUE(IKFileLoadScaled(dir / name, 20, 15).Empty()) << name;
  }
  ImageFileInfo info;
  for (const char* name : {"empty.jpg", "text.jpg", "missing.jpg"}) EXPECT_FALSE(IKFileType(dir / name, info)) << name;
  EXPECT_FALSE(IKJpegFileSave(dir / "out.jpg", IKImage(), 85));
  EXPECT_FALSE(IKJpegFileSave(dir / "no-folder" / "out.jpg", Pattern(4, 4), 85));
  EXPECT_TRUE(IKBitmapFromDib(IKImage()).Empty());
}

// A small file claiming a huge picture (60000 × 60000, 70 bytes) is refused
// from its header, before any decode could take the machine's memory.
TEST(ImageKit, HugePicturesAreRefusedBeforeDecoding) {
  test::TempDir dir;
  test::WriteBytes(dir / "claim.png",
                   test::Hex("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 EA 60 00 00 EA 60 08 02 00 00 00 0F "
                             "B0 E2 15 00 00 00 0B 49 44 41 54 78 9C 63 60 80 01 00 00 0A 00 01 7F 80 74 5E 00 00 00 "
                             "00 49 45 4E 44 AE 42 60 82"));
  ImageFileInfo info;
  EXPECT_FALSE(IKFileType(dir / "claim.png", info));
  EXPECT_TRUE(IKFileLoadScaled(dir / "claim.png", 60, 60).Empty());
  EXPECT_NE(IKLastError().find("60000 x 60000 pixels, more than 200 million"), std::string::npos) << IKLastError();
  EXPECT_TRUE(IKFileLoad(dir / "claim.png").Empty());
  EXPECT_TRUE(IKTrimFrame(dir / "claim.png", 0, {0, 0, 100, 100}, 10, 10).Empty());
}

// A failure keeps the library's own reason, so a user sees why, not only that.
TEST(ImageKit, FailuresSayWhyInTheLibrarysWords) {
  test::TempDir dir;
  test::SaveJpeg(dir / "whole.jpg", test::PatternBitmap(200, 150));
  auto bytes = test::ReadBytes(dir / "whole.jpg");
  bytes.resize(bytes.size() / 2);
  test::WriteBytes(dir / "truncated.jpg", bytes);
  test::WriteText(dir / "text.jpg", "this is not a picture at all\n");
  test::WriteText(dir / "bad.jpg", "\xFF\xD8 broken");
  struct Row {
    const char* name;
    const char* says;
  };
  for (const Row& row : {Row{"truncated.jpg", "Premature end"}, Row{"text.jpg", "not in a picture format this program reads"},
                         Row{"bad.jpg", "Premature end"}}) {
    EXPECT_TRUE(IKFileLoadScaled(dir / row.name, 20, 15).Empty()) << row.name;
    EXPECT_NE(IKLastError().find(row.says), std::string::npos) << row.name << ": " << IKLastError();
    EXPECT_EQ(IKLastError().find('\n'), std::string::npos);  // one line, fit for a message
  }
  EXPECT_FALSE(IKFileLoadScaled(dir / "whole.jpg", 20, 15).Empty());
  EXPECT_EQ(IKLastError(), "");  // a call that worked leaves no reason behind
}

// A write that fails says the cause (a full disk, a file size limit), not only that it failed.
TEST(ImageKit, AFailedWriteSaysItsCause) {
  test::TempDir dir;
  const IKImage image = IKDibFromBitmap(test::PatternBitmap(400, 300));
  // A file size limit for this process stands for a disk that fills up.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = IKJpegFileSave(dir / "frame.jpg", image, 92);
  const std::string why = IKLastError();
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(why.find("File too large"), std::string::npos) << why;
  EXPECT_FALSE(std::filesystem::exists(dir / "frame.jpg"));
}

TEST(ImageKit, FileNamesCannotCarryLoaderOptions) {
  test::TempDir dir;
  test::SaveJpeg(dir / "a[shrink=8].jpg", test::PatternBitmap(64, 64));
  ImageFileInfo info;
  ASSERT_TRUE(IKFileType(dir / "a[shrink=8].jpg", info));
  EXPECT_EQ(info.width, 64);
}

}  // namespace kav

namespace kav {

TEST(ImageKit, GreyAndAlphaPicturesBecomeThreeChannelBitmaps) {
  test::TempDir dir;
  const uint8_t greyPixels[] = {10, 200}, alphaPixels[] = {0x10, 0x20, 0x30, 0x00};
  vips::VImage::new_from_memory(const_cast<uint8_t*>(greyPixels), 2, 2, 1, 1, VIPS_FORMAT_UCHAR)
      .pngsave((dir / "g.png").c_str());
  vips::VImage::new_from_memory(const_cast<uint8_t*>(alphaPixels), 4, 1, 1, 4, VIPS_FORMAT_UCHAR)
      .pngsave((dir / "a.png").c_str());
  Bitmap24 grey = IKBitmapFromDib(IKFileLoad(dir / "g.png"));
  ASSERT_EQ(grey.Width(), 2);
  EXPECT_EQ(std::vector<uint8_t>(grey.Data(), grey.Data() + 6), (std::vector<uint8_t>{10, 10, 10, 200, 200, 200}));
  // A fully transparent pixel is laid on white.
  Bitmap24 alpha = IKBitmapFromDib(IKFileLoad(dir / "a.png"));
  ASSERT_FALSE(alpha.Empty());
  EXPECT_EQ(alpha.Row(0)[0], 255);
}

}  // namespace kav

namespace kav {

namespace {

// A photo-like picture: shapes with edges over a gradient, with sensor-like noise.
Bitmap24 NoisyPhoto(int width, int height, unsigned seed) {
  Bitmap24 bmp(width, height);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bmp.Row(y);
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>((state >> 24) % 17) - 8;
      // A disc with a soft (lens-like) edge over a gradient.
      const double r = std::sqrt(double((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2))) -
                       height / 3.0;
      const int base = static_cast<int>(60 + (30 + (x * 120) / width) / (1.0 + std::exp(-r / 3.0)));
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<uint8_t>(std::clamp(base + c * 30 + noise, 0, 255));
    }
  }
  return bmp;
}

// A frame of the photo: its turn, the rectangle of the turned photo, its size.
struct FrameCase {
  int rotation;
  IKRect crop;
  int width, height;
};

double MeanAbsoluteError(const Bitmap24& a, const Bitmap24& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) sum += std::abs(int(a.Row(y)[x]) - int(b.Row(y)[x]));
  return sum / (double(a.Width()) * a.Height() * 3);
}

}  // namespace

// Shrinking while decoding must give the frame a full decode would give.
TEST(ImageKitFrame, ShrinkOnLoadMatchesAFullDecode) {
  test::TempDir dir;
  const auto photo = dir / "photo.jpg";
  test::SaveJpeg(photo, NoisyPhoto(1603, 1201, 7), 92);
  const FrameCase cases[] = {
      {0, {37, 21, 1437, 1071}, 190, 143},      // k = 4, a start between decoded pixels
      {9000, {13, 101, 1113, 1580}, 120, 161},  // turned: the decoder's padding lies before the crop
      {18000, {5, 3, 1590, 1190}, 200, 150},
      {27000, {0, 0, 1201, 1603}, 320, 427},    // k = 2
  };
  for (const FrameCase& c : cases) {
    const Bitmap24 fast = IKBitmapFromDib(IKTrimFrame(photo, c.rotation, c.crop, c.width, c.height));
    const Bitmap24 full = IKBitmapFromDib(IKTrimFrame(photo, c.rotation, c.crop, c.width, c.height, false));
    ASSERT_EQ(fast.Width(), c.width);
    ASSERT_EQ(fast.Height(), c.height);
    ASSERT_EQ(full.Width(), c.width);
    EXPECT_LT(MeanAbsoluteError(fast, full), 1.0) << "rotation " << c.rotation;
  }
}

// One maker over frames of different turns and sizes, large after small and
// small after large, gives what a fresh maker gives each time.
TEST(ImageKitFrame, AMakerKeepsNoTraceOfItsLastFrame) {
  test::TempDir dir;
  const auto photo = dir / "photo.jpg";
  test::SaveJpeg(photo, NoisyPhoto(803, 601, 5), 92);
  const FrameCase cases[] = {{0, {10, 20, 790, 590}, 300, 220},
                        {9000, {3, 5, 200, 300}, 37, 61},
                        {27000, {-40, 0, 601, 803}, 400, 500},
                        {18000, {100, 100, 140, 130}, 120, 90}};
  IKFrameMaker maker;
  for (int round = 0; round < 2; ++round)
    for (const FrameCase& c : cases) {
      const Bitmap24 reused = IKBitmapFromDib(maker.Make(photo, c.rotation, c.crop, c.width, c.height));
      const Bitmap24 fresh = IKBitmapFromDib(IKTrimFrame(photo, c.rotation, c.crop, c.width, c.height));
      ASSERT_EQ(reused.Width(), c.width);
      ASSERT_EQ(reused.Height(), c.height);
      EXPECT_EQ(MeanAbsoluteError(reused, fresh), 0.0) << "rotation " << c.rotation << ", round " << round;
    }
}

// At export widths the decoder shrinks by 8, 4, 2 and not at all; each frame
// stays within a level of 255 of a full decode's.
TEST(ImageKitFrame, ExportWidthsMatchAFullDecode) {
  test::TempDir dir;
  const auto photo = dir / "photo.jpg";
  test::SaveJpeg(photo, NoisyPhoto(4100, 2760, 11), 92);
  const IKRect crop{37, 11, 4037, 2715};
  for (auto [width, k] : std::vector<std::pair<int, int>>{{500, 8}, {800, 4}, {1200, 2}, {2500, 1}}) {
    const int height = static_cast<int>(std::lround(crop.Height() * double(width) / crop.Width()));
    EXPECT_EQ(IKFrameShrink(crop, width, height), k) << width;
    for (int rotation : {0, 9000}) {
      const IKRect turned = rotation ? IKRect{11, 37, 2715, 4037} : crop;
      const int w = rotation ? height : width, h = rotation ? width : height;
      const Bitmap24 fast = IKBitmapFromDib(IKTrimFrame(photo, rotation, turned, w, h));
      const Bitmap24 full = IKBitmapFromDib(IKTrimFrame(photo, rotation, turned, w, h, false));
      ASSERT_EQ(fast.Width(), w);
      ASSERT_EQ(full.Height(), h);
      EXPECT_LT(MeanAbsoluteError(fast, full), 1.0) << width << " px, rotation " << rotation;
    }
  }
}

namespace {

// Three ramps: red grows across and down, green across and up, blue back
// across and down, `slope` levels a pixel each way. Whatever the resampler
// adds to every level cancels between them; a misplaced pixel does not.
Bitmap24 Ramps(int width, int height, double slope) {
  Bitmap24 ramp(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* bgr = ramp.Row(y) + 3 * x;
      bgr[2] = static_cast<uint8_t>(std::lround(20 + slope * (x + y)));
      bgr[1] = static_cast<uint8_t>(std::lround(20 + slope * (x - y + height)));
      bgr[0] = static_cast<uint8_t>(std::lround(20 + slope * (-x + y + width)));
    }
  return ramp;
}

// Where in the photo a frame samples, in photo pixels against where `at` says
// it should: the mean error across and down, a border of three pixels left out.
std::pair<double, double> PositionError(const Bitmap24& frame, double slope,
                                        const std::function<std::pair<double, double>(int, int)>& at) {
  double dx = 0, dy = 0;
  int n = 0;
  for (int j = 3; j < frame.Height() - 3; ++j)
    for (int i = 3; i < frame.Width() - 3; ++i, ++n) {
      const uint8_t* bgr = frame.Row(j) + 3 * i;
      // red - blue = 2 slope x + c, red - green = 2 slope y + c'
      const auto [x, y] = at(i, j);
      dx += (bgr[2] - bgr[0]) / (2 * slope) - x;
      dy += (bgr[2] - bgr[1]) / (2 * slope) - y;
    }
  return {dx / n, dy / n};
}

}  // namespace

// A frame's pixels sit where the centre convention puts them, at every quarter
// turn, with and without the decoder's shrink, on sides that are no multiple of
// the shrink.
TEST(ImageKitFrame, FramePixelsSampleTheCropAtTheirCentres) {
  test::TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    double slope;  // half a level keeps the stored levels' rounding even over two pixels
    IKRect crop;
    int w, h;
  };
  const Case cases[] = {{"small.png", 250, 200, 0.5, {23, 17, 181, 190}, 61, 53},
                        {"small.png", 250, 200, 0.5, {30, 12, 170, 187}, 47, 59},
                        {"large.png", 1603, 1201, 0.071, {141, 163, 1040, 1019}, 83, 81},
                        {"large.jpg", 1603, 1201, 0.071, {141, 163, 1040, 1019}, 83, 81},
                        // A crop that starts between pixels (an offset with its fraction).
                        {"small.png", 250, 200, 0.5, {23, 17, 181, 190, 0.4, -0.3}, 61, 53},
                        {"large.jpg", 1603, 1201, 0.071, {141, 163, 1040, 1019, -0.45, 0.35}, 83, 81}};
  for (const Case& c : cases) {
    const Bitmap24 ramps = Ramps(c.width, c.height, c.slope);
    const fs::path photo = dir / c.name;
    fs::path(c.name).extension() == ".png" ? test::SavePng(photo, ramps) : test::SaveJpeg(photo, ramps, 100);
    for (int rotation : {0, 9000, 18000, 27000}) {
      const Bitmap24 frame = IKBitmapFromDib(IKTrimFrame(photo, rotation, c.crop, c.w, c.h));
      ASSERT_EQ(frame.Width(), c.w);
      const auto [ex, ey] = PositionError(frame, c.slope, [&](int i, int j) {
        // Where the pixel's centre falls in the turned photo, then in the photo
        // (red − blue and red − green measure x − width/2 and y − height/2).
        const double tx = c.crop.left + c.crop.subX + (i + 0.5) * c.crop.Width() / c.w - 0.5;
        const double ty = c.crop.top + c.crop.subY + (j + 0.5) * c.crop.Height() / c.h - 0.5;
        double x = tx, y = ty;
        if (rotation == 9000) x = c.width - 1 - ty, y = tx;
        if (rotation == 18000) x = c.width - 1 - tx, y = c.height - 1 - ty;
        if (rotation == 27000) x = ty, y = c.height - 1 - tx;
        return std::pair{x - c.width / 2.0, y - c.height / 2.0};
      });
      // A tenth of a frame pixel.
      const double step = 0.1 * c.crop.Width() / c.w;
      EXPECT_NEAR(ex, 0, step) << c.name << " rotation " << rotation;
      EXPECT_NEAR(ey, 0, step) << c.name << " rotation " << rotation;
    }
  }
}

// Cutting before turning must give what turning the whole photo first gives.
TEST(ImageKitFrame, TurnsMatchTurningTheWholePhoto) {
  test::TempDir dir;
  const auto photo = dir / "photo.jpg";
  test::SaveJpeg(photo, NoisyPhoto(803, 601, 3), 92);
  const IKRect crop{40, 100, 440, 500};
  for (int rotation : {0, 9000, 18000, 27000}) {
    const Bitmap24 frame = IKBitmapFromDib(IKTrimFrame(photo, rotation, crop, 100, 100, false));
    const Bitmap24 whole =
        IKBitmapFromDib(IKResize(IKCutRectImage(IKRotation(IKFileLoad(photo), rotation), crop), 100, 100));
    ASSERT_EQ(frame.Width(), 100);
    EXPECT_LT(MeanAbsoluteError(frame, whole), 1.5) << rotation;
  }
}

// A camera stores a portrait photo sideways (or mirrored) and says so in its
// EXIF: every picture of it is upright, as the camera shows it, for all eight
// orientations — its size, full and scaled decodes, and frames at any turn
// with the decoder's shrink (the sides, 1203 × 803, are no multiple of it).
TEST(ImageKitFrame, EveryExifOrientationIsSeenUpright) {
  test::TempDir dir;
  const Bitmap24 upright = NoisyPhoto(1203, 803, 11);
  const auto plain = dir / "o1.jpg";
  test::SaveOrientedJpeg(plain, upright, 1);
  const IKRect crop{41, 17, 1121, 737};
  for (int o = 2; o <= 8; ++o) {
    const auto photo = dir / ("o" + std::to_string(o) + ".jpg");
    test::SaveOrientedJpeg(photo, upright, o);
    ImageFileInfo info;
    ASSERT_TRUE(IKFileType(photo, info));
    EXPECT_EQ(info.orientation, o);
    EXPECT_EQ(info.UprightWidth(), 1203) << o;
    EXPECT_EQ(info.UprightHeight(), 803) << o;
    const Bitmap24 full = IKBitmapFromDib(IKFileLoad(photo));
    ASSERT_EQ(full.Width(), 1203) << o;
    // Each file's blocks fall elsewhere on the grain: a few levels apart, where a
    // wrong turn or mirror would be tens.
    EXPECT_LT(MeanAbsoluteError(full, IKBitmapFromDib(IKFileLoad(plain))), 3.0) << o;
    const Bitmap24 scaled = IKBitmapFromDib(IKFileLoadScaled(photo, 301, 201));
    ASSERT_EQ(scaled.Width(), 301) << o;
    EXPECT_LT(MeanAbsoluteError(scaled, IKBitmapFromDib(IKFileLoadScaled(plain, 301, 201))), 1.0) << o;
    for (int rotation : {0, 9000, 18000, 27000, 1500}) {
      const IKRect turned = rotation % 18000 == 9000 ? IKRect{17, 41, 737, 1121} : crop;
      const int fw = turned.Width() / 4, fh = turned.Height() / 4;  // the decoder shrinks by 2
      const Bitmap24 frame = IKBitmapFromDib(IKTrimFrame(photo, rotation, turned, fw, fh));
      const Bitmap24 reference = IKBitmapFromDib(IKTrimFrame(plain, rotation, turned, fw, fh));
      ASSERT_EQ(frame.Width(), fw) << o << " at " << rotation;
      ASSERT_EQ(frame.Height(), fh) << o << " at " << rotation;
      EXPECT_LT(MeanAbsoluteError(frame, reference), 2.5) << o << " at " << rotation;
    }
  }
}

TEST(ImageKitFrame, OutsideThePhotoIsBlackAndBrokenFilesGiveNothing) {
  test::TempDir dir;
  const auto photo = dir / "white.png";
  test::SavePng(photo, test::SolidBitmap(100, 80, 255, 255, 255));
  // The left half of the rectangle lies outside the photo.
  const Bitmap24 frame = IKBitmapFromDib(IKTrimFrame(photo, 0, {-100, 0, 100, 80}, 20, 8));
  ASSERT_EQ(frame.Width(), 20);
  EXPECT_EQ(frame.Row(4)[0], 0);
  EXPECT_EQ(frame.Row(4)[3 * 19], 255);
  // Wholly outside, at every turn and at a turn between quarters: all black, never an error.
  for (int turn : {0, 9000, 18000, 27000, 4500}) {
    const Bitmap24 away = IKBitmapFromDib(IKTrimFrame(photo, turn, {5000, 40, 5200, 120}, 20, 8));
    ASSERT_EQ(away.Width(), 20) << turn << ": " << IKLastError();
    EXPECT_EQ(size_t(std::count(away.Data(), away.Data() + away.Stride() * 8, 0)), away.Stride() * 8) << turn;
  }
  test::WriteText(dir / "broken.jpg", "\xFF\xD8\xFF\xE0 not really");
  EXPECT_TRUE(IKTrimFrame(dir / "broken.jpg", 0, {0, 0, 10, 10}, 5, 5).Empty());
  EXPECT_TRUE(IKTrimFrame(photo, 0, {0, 0, 0, 10}, 5, 5).Empty());
}

}  // namespace kav

namespace kav {

namespace {

// A test pattern with grain, as a sensor gives.
IKImage GrainyFrame(int width, int height, uint32_t seed) {
  Bitmap24 picture = test::PatternBitmap(width, height);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width() * 3; ++x) {
      seed = seed * 1664525u + 1013904223u;
      picture.Row(y)[x] = static_cast<uint8_t>(std::clamp(picture.Row(y)[x] + static_cast<int>(seed >> 28) - 8, 0, 255));
    }
  return IKDibFromBitmap(picture);
}

}  // namespace

// A WebP or AVIF frame at the matching setting is at least as like the frame
// as the JPEG it stands in for, and one step lower is not: the lowest such.
// For AVIF the steps are the qualities and, at the quality found, the
// matrices' levels, which never cost more than the flat quantiser there.
TEST(ImageKit, TheMatchingQualityKeepsTheJpegsLookAndNoMore) {
  const IKImage frame = GrainyFrame(240, 180, 7);
  auto ssimAt = [&](IKFrameFormat format, IKFrameQuality quality) {
    return IKSsim(IKFrameFromBytes(IKFrameBytes(frame, format, quality)), frame);
  };
  const double jpeg = ssimAt(IKFrameFormat::Jpeg, 85);
  EXPECT_GT(jpeg, 0.5);
  EXPECT_DOUBLE_EQ(IKSsim(frame, frame), 1.0);
  for (IKFrameFormat format : {IKFrameFormat::Webp, IKFrameFormat::Avif}) {
    const IKFrameQuality found = IKMatchingQuality(frame, format, 85);
    const int q = found.quality;
    ASSERT_GT(q, 1);
    EXPECT_GE(ssimAt(format, found), jpeg) << q << " " << found.matrices;
    EXPECT_LT(ssimAt(format, q - 1), jpeg) << q;
    if (format == IKFrameFormat::Webp) {
      EXPECT_EQ(found.matrices, 0);
      continue;
    }
    EXPECT_GE(ssimAt(format, q), jpeg) << q;
    if (found.matrices > 1) {
      EXPECT_LT(ssimAt(format, {q, found.matrices - 1}), jpeg) << found.matrices;
    }
    EXPECT_LE(IKFrameBytes(frame, format, found).size(), IKFrameBytes(frame, format, q).size());
  }
}

// Any frame size encodes, odd and a pixel thin ones too (AV1 halves the
// chroma), with or without alpha, and reads back at its size.
TEST(ImageKit, AvifFramesOfAnySizeReadBack) {
  for (const auto& [width, height] : {std::pair{1, 1}, {101, 1}, {1, 77}, {101, 75}}) {
    const IKImage frame = GrainyFrame(width, height, 3);
    for (const bool alpha : {false, true}) {
      std::vector<uint8_t> opaque(static_cast<size_t>(width) * height, 200);
      const IKImage shot = alpha ? IKDibWithAlpha(IKBitmapFromDib(frame), opaque.data(), static_cast<size_t>(width)) : IKShare(frame);
      const IKImage back = IKFrameFromBytes(IKFrameBytes(shot, IKFrameFormat::Avif, {70, 5}));
      ASSERT_FALSE(back.Empty()) << width << " x " << height << (alpha ? " with alpha" : "");
      EXPECT_EQ(back.Width(), width);
      EXPECT_EQ(back.Height(), height);
    }
  }
}

// A search that is cancelled stops trying: it answers the lowest setting at
// once (the export it serves is being given up), not the one it would find.
TEST(ImageKit, ACancelledQualitySearchStopsTrying) {
  const IKImage frame = GrainyFrame(240, 180, 9);
  const std::atomic<bool> cancel{true};
  for (IKFrameFormat format : {IKFrameFormat::Webp, IKFrameFormat::Avif}) {
    EXPECT_EQ(IKMatchingQuality(frame, format, 85, &cancel), IKFrameQuality(1)) << static_cast<int>(format);
    EXPECT_GT(IKMatchingQuality(frame, format, 85).quality, 1);
  }
}

// The matrices change what the encoder writes, and what it writes reads back.
TEST(ImageKit, AvifMatricesSpareTheGrainsBits) {
  const IKImage frame = GrainyFrame(160, 120, 11);
  const std::vector<uint8_t> flat = IKFrameBytes(frame, IKFrameFormat::Avif, 80);
  const std::vector<uint8_t> steep = IKFrameBytes(frame, IKFrameFormat::Avif, {80, 2});
  ASSERT_FALSE(flat.empty());
  ASSERT_FALSE(steep.empty());
  EXPECT_LT(steep.size(), flat.size());
  const IKImage back = IKFrameFromBytes(steep);
  ASSERT_FALSE(back.Empty());
  EXPECT_EQ(back.Width(), 160);
  EXPECT_LT(IKSsim(back, frame), IKSsim(IKFrameFromBytes(flat), frame));
}

}  // namespace kav
