#pragma once
// The imaging layer: decoding, resampling, rotation, grey copies, cutting,
// scaled drawing and saving of images. Images are RAII values; every failure is
// an empty image or `false`, never an exception reaching the caller.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Bitmap24.h"

namespace kav {

enum ImageFormatCode : int {
  FormatNone = 0,
  FormatBmp = 1,
  FormatJpeg = 4,
  FormatGif87 = 6,
  FormatGif89 = 7,
  FormatTiff = 8,
  FormatPng = 15,
  FormatWebp = 16,
  FormatOther = 100,  // readable, but none of the formats above
};

struct ImageFileInfo {
  int width = 0;   // as stored
  int height = 0;
  int format = FormatNone;
  int orientation = 1;  // EXIF: how the stored pixels are turned for showing (1 as stored)
  // The size as a viewer shows the picture, upright by its EXIF orientation.
  int UprightWidth() const { return orientation >= 5 && orientation <= 8 ? height : width; }
  int UprightHeight() const { return orientation >= 5 && orientation <= 8 ? width : height; }
};

struct IKRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // Where a frame's crop starts between pixels: added to left and top (−0.5..0.5).
  double subX = 0, subY = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

class IKImage {
 public:
  struct Impl;
  IKImage();
  explicit IKImage(std::unique_ptr<Impl> impl);
  ~IKImage();
  IKImage(IKImage&&) noexcept;
  IKImage& operator=(IKImage&&) noexcept;
  IKImage(const IKImage&) = delete;
  IKImage& operator=(const IKImage&) = delete;

  bool Empty() const { return !impl_; }
  int Width() const;
  int Height() const;
  const Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// The largest picture the layer decodes, in pixels; a larger one is refused
// (with its size in IKLastError) before any decode.
inline constexpr int64_t IKMaxPixels = 200'000'000;
// The most memory one decode may take at once, as its header tells it.
inline constexpr int64_t IKDecodeBudget = int64_t{512} << 20;

// Why the last failing call of this layer on this thread failed, in the
// imaging library's own words ("VipsJpeg: Premature end of JPEG file"); empty
// after a call that worked.
const std::string& IKLastError();

// Width, height and format code from the file's header; false when the file is
// no image this layer can read.
bool IKFileType(const std::filesystem::path& path, ImageFileInfo& info);
// Full decode. A truncated or corrupt file gives an empty image.
IKImage IKFileLoad(const std::filesystem::path& path);
// Decode reduced to exactly width × height, shrinking while decoding where the
// format allows it (JPEG). Same size as IKFileLoad followed by IKResize.
IKImage IKFileLoadScaled(const std::filesystem::path& path, int width, int height);

// One export frame in one pass: the photo turned by `rotation` (hundredths of a
// degree, counter-clockwise), the rectangle `crop` of the turned photo (in its
// full-size pixels; the part outside the photo is black), resampled to exactly
// width × height. A JPEG is shrunk while decoding (IKFrameShrink) unless
// `shrinkOnLoad` is false; one Lanczos-3 resample then makes the frame, the
// crop's start between pixels included. Empty when the photo cannot be decoded.
IKImage IKTrimFrame(const std::filesystem::path& path, int rotation, const IKRect& crop, int width, int height,
                    bool shrinkOnLoad = true);

// IKTrimFrame for one frame after another on one thread. The working pictures
// (tens of megabytes at export sizes) are kept from one frame to the next:
// fresh ones cost a page fault every few kilobytes. They go with the maker.
class IKFrameMaker {
 public:
  IKFrameMaker();
  ~IKFrameMaker();
  IKFrameMaker(const IKFrameMaker&) = delete;
  IKFrameMaker& operator=(const IKFrameMaker&) = delete;
  IKImage Make(const std::filesystem::path& path, int rotation, const IKRect& crop, int width, int height,
               bool shrinkOnLoad = true);

 private:
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

// The decoder's shrink for a frame of width × height from `crop`, as the
// library's own thumbnailer chooses it: the largest power of two up to 8 that
// leaves the decoded crop at least the frame's size in both directions.
int IKFrameShrink(const IKRect& crop, int width, int height);

// The file resized to exactly width × height by the library's thumbnail path.
// The picture is computed only when it is saved or drawn: a saver reads the
// whole file before it writes anything.
IKImage IKFileThumbnail(const std::filesystem::path& path, int width, int height);

// The file resized to exactly width × height, upright, with its camera data
// (EXIF, XMP, IPTC, and the colour profile where the pixels keep its colours):
// a JPEG the way a frame is made (IKFrameMaker: the decoder's shrink, then
// one resample of ours), any other picture by IKFileThumbnail.
IKImage IKFileResized(const std::filesystem::path& path, int width, int height);

IKImage IKResize(const IKImage& image, int width, int height);
// Hundredths of a degree, positive counter-clockwise. Quarter turns are exact;
// other angles turn about the centre on an enlarged white canvas.
IKImage IKRotation(const IKImage& image, int angle);
IKImage IKSetGray(const IKImage& image);
// The rectangle's pixels; the part outside the image is white.
IKImage IKCutRectImage(const IKImage& image, const IKRect& rect);
// Draws the image scaled into `rect` of the target; the part outside is cut off.
bool IKImageOut(Bitmap24& target, const IKImage& image, const IKRect& rect);

// The rule for a JPEG frame a movie is made of: a plain file, a JPEG, whole
// (a truncated or damaged one is refused). False with the reason in `error`.
bool IKCheckJpegFrame(const std::filesystem::path& path, std::string& error);
// What a saved file keeps of the picture's metadata: nothing (frames), or the
// camera's (EXIF, XMP, colour profile) with its orientation set upright, as the
// pixels the layer gives are.
enum class IKMetadata { Strip, KeepUpright };
// Another handle to the same pixels: an image is never changed in place, so
// the two may go to different threads.
IKImage IKShare(const IKImage& image);
// The picture as a baseline JPEG in memory, without metadata, as IKJpegFileSave
// writes it; empty on failure.
std::vector<uint8_t> IKJpegBytes(const IKImage& image, int quality);
// The picture in memory as a web page's frame: JPEG, lossy WebP or AVIF (AV1
// in HEIF), without metadata. Empty on failure.
enum class IKFrameFormat { Jpeg, Webp, Avif };
// How a frame is encoded: `quality` 1..100 and, for AVIF, the level of the
// encoder's quantisation matrices (1 weighs fine detail least … 14; 0 for none,
// which is flat). Between two of AV1's quality steps, which lie far apart at
// high quality, the matrices give the finer ones.
struct IKFrameQuality {
  int quality = 0;
  int matrices = 0;
  IKFrameQuality(int q = 0, int m = 0) : quality(q), matrices(m) {}  // NOLINT: a quality alone is a setting
  bool operator==(const IKFrameQuality&) const = default;
};
std::vector<uint8_t> IKFrameBytes(const IKImage& image, IKFrameFormat format, IKFrameQuality quality);
// A frame read back from its bytes (JPEG, WebP or AVIF); empty when it cannot be.
IKImage IKFrameFromBytes(const std::vector<uint8_t>& bytes);
// The structural similarity (SSIM) of two pictures' luma, of one size: 1 for
// the same picture. A Gaussian window of σ 1.5 and the usual constants.
double IKSsim(const IKImage& a, const IKImage& b);
// The lowest quality of `format` at which `frame` keeps at least the
// similarity to itself that JPEG at `jpegQuality` keeps: the same look in fewer
// bytes. For AVIF, then the strongest matrices at that quality that still do.
// With `cancel` set, it stops between its tries and answers what it has.
IKFrameQuality IKMatchingQuality(const IKImage& frame, IKFrameFormat format, int jpegQuality,
                                 const std::atomic<bool>* cancel = nullptr);
// Baseline (sequential, SOF0) JPEG; quality 1..100.
bool IKJpegFileSave(const std::filesystem::path& path, const IKImage& image, int quality,
                    IKMetadata metadata = IKMetadata::Strip);
// The frames (all of one size, in order) as one animated picture that loops
// forever, each shown for `delayMs`: WebP (lossy, `quality` 1..100) or GIF
// (one palette per frame, dithered; a pixel that barely changed keeps the
// frame before's). Written whole or not at all.
enum class IKAnimation { Webp, Gif };
bool IKAnimationFileSave(const std::filesystem::path& path, const std::vector<const IKImage*>& frames, int delayMs,
                         IKAnimation format, int quality);
// Lossy WebP; quality 1..100.
bool IKWebpFileSave(const std::filesystem::path& path, const IKImage& image, int quality,
                    IKMetadata metadata = IKMetadata::Strip);
// A tiled pyramid of the picture for deep zoom: `base`.dzi and the folder
// `base`_files with one folder per level (0 the 1 × 1 picture, the last the
// picture itself) of JPEG tiles COL_ROW.jpg, `tile` pixels with `overlap`
// pixels shared with each neighbour.
bool IKDeepZoomSave(const std::filesystem::path& base, const IKImage& image, int tile, int overlap, int quality);
bool IKBmpFileSave(const std::filesystem::path& path, const IKImage& image);
bool IKGifFileSave(const std::filesystem::path& path, const IKImage& image);
bool IKTiffFileSave(const std::filesystem::path& path, const IKImage& image, IKMetadata metadata);
bool IKPngFileSave(const std::filesystem::path& path, const IKImage& image, IKMetadata metadata);
inline bool IKTiffFileSave(const std::filesystem::path& path, const IKImage& image) {
  return IKTiffFileSave(path, image, IKMetadata::Strip);
}
inline bool IKPngFileSave(const std::filesystem::path& path, const IKImage& image) {
  return IKPngFileSave(path, image, IKMetadata::Strip);
}

Bitmap24 IKBitmapFromDib(const IKImage& image);
IKImage IKDibFromBitmap(const Bitmap24& bitmap);
// The bitmap with an alpha channel (`alpha`: one byte a pixel, rows `alphaStride` apart).
IKImage IKDibWithAlpha(const Bitmap24& bitmap, const uint8_t* alpha, size_t alphaStride);
// Whether the picture has an alpha channel.
bool IKHasAlpha(const IKImage& image);
// The picture laid on white (itself, shared, when it has no alpha).
IKImage IKOnWhite(const IKImage& image);
// A frame's pixels read back from its bytes as RGBA, 4 bytes a pixel row by
// row (alpha 255 where the frame has none); empty when it cannot be read.
std::vector<uint8_t> IKRgbaFromBytes(const std::vector<uint8_t>& bytes, int& width, int& height);

// Hands memory that decoded pictures left behind back to the system (after
// many photos were removed).
void IKReleaseFreedMemory();

// The format code from a file's first bytes; FormatNone when it is none of the table's.
int DetectFormatCode(const std::filesystem::path& path);

}  // namespace kav
