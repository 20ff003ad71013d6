#include "common/ImageKit7.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <libheif/heif.h>
#include <opencv2/imgproc.hpp>
#include <vips/vips8>

#include "common/AtomicFile.h"
#include "common/RowResampler.h"

namespace kav {
namespace fs = std::filesystem;
using vips::VImage;
using vips::VOption;

struct IKImage::Impl {
  VImage image;  // always 8-bit sRGB with three bands, fully decoded in memory
};

namespace {

void InitVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Decoding threads would each keep a malloc arena full of freed photo
    // memory; two arenas keep the editor's size close to what it holds.
    mallopt(M_ARENA_MAX, 2);
    if (VIPS_INIT("kavelin") != 0) return;
    // Files are rewritten under the same names (frames, batch output): a cache
    // keyed by name would hand back stale pictures.
    vips_cache_set_max(0);
  });
}

IKImage Wrap(VImage image) { return IKImage(std::make_unique<IKImage::Impl>(IKImage::Impl{std::move(image)})); }

std::vector<double> White() { return {255.0}; }

// Any decoded picture becomes 8-bit sRGB with three bands, transparency laid on white.
VImage ToRgb8(VImage img) {
  if (img.interpretation() != VIPS_INTERPRETATION_sRGB || img.format() != VIPS_FORMAT_UCHAR) {
    img = img.colourspace(VIPS_INTERPRETATION_sRGB).copy();
    img.remove(VIPS_META_ICC_NAME);  // a CMYK or grey profile describes these pixels no more
  }
  if (img.has_alpha()) img = img.flatten(VImage::option()->set("background", White()));
  if (img.bands() > 3) img = img.extract_band(0, VImage::option()->set("n", 3));
  if (img.bands() == 1) img = VImage::bandjoin(std::vector<VImage>{img, img, img});
  if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
  return img;
}

int QuarterTurn(int angle) { return ((angle % 36000) + 36000) % 36000; }

// Counter-clockwise; quarter turns are exact, other angles turn on a white canvas.
VImage Turned(const VImage& in, int angle) {
  switch (QuarterTurn(angle)) {
    case 0: return in;
    case 9000: return in.rot(VIPS_ANGLE_D270);
    case 18000: return in.rot(VIPS_ANGLE_D180);
    case 27000: return in.rot(VIPS_ANGLE_D90);
    default: return in.rotate(-angle / 100.0, VImage::option()->set("background", White()));
  }
}

// How a photo's stored pixels become the picture as the camera shows it, from
// its EXIF orientation: its columns mirrored first, then a turn counter-clockwise.
struct TUpright {
  bool mirror = false;
  int turn = 0;
  bool None() const { return !mirror && turn == 0; }
};

TUpright UprightOf(int orientation) {
  switch (orientation) {
    case 2: return {true, 0};
    case 3: return {false, 18000};
    case 4: return {true, 18000};
    case 5: return {true, 9000};
    case 6: return {false, 27000};
    case 7: return {true, 27000};
    case 8: return {false, 9000};
    default: return {};
  }
}

int OrientationOf(const VImage& header) {
  return header.get_typeof(VIPS_META_ORIENTATION) != 0 ? header.get_int(VIPS_META_ORIENTATION) : 1;
}

// The picture upright; the tag goes with the turn, so a saved copy is not turned twice.
VImage Upright(const VImage& in, const TUpright& u) {
  if (u.None()) return in;
  VImage out = Turned(u.mirror ? in.fliphor() : in, u.turn).copy();
  out.remove(VIPS_META_ORIENTATION);
  return out;
}

uint32_t GetLe(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// A picture larger than this is refused before it is decoded: a small file can
// claim a size whose decode would take the machine's memory.
void RefuseHuge(int64_t width, int64_t height) {
  if (width * height <= IKMaxPixels) return;
  throw std::runtime_error("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(IKMaxPixels / 1000000) + " million");
}

// A buffer of at least `bytes`, grown but never shrunk, so that frames of one
// export reuse the pages the first one touched.
uint8_t* Room(std::vector<uint8_t>& buffer, size_t bytes) {
  if (buffer.size() < bytes) buffer.resize(bytes);
  return buffer.data();
}

TRows RowsOf(const cv::Mat& m) { return {m.data, m.cols * 3, m.rows, static_cast<long>(m.step)}; }

// `in` resampled down its rows by `axis` into `out`, or into `out` transposed.
// Transposing goes a band of rows at a time, which stays in the cache and
// spares a picture-sized buffer between the two.
void ResampledRows(const cv::Mat& in, const TResampleAxis& axis, cv::Mat& out, bool transpose,
                   std::vector<uint8_t>& bandBuffer) {
  const TRowWeights weights(axis);
  if (!transpose) {
    ResampleRows(RowsOf(in), weights, 0, axis.outLength, out.data, static_cast<long>(out.step));
    return;
  }
  constexpr int Band = 16;
  cv::Mat band(Band, in.cols, CV_8UC3, Room(bandBuffer, static_cast<size_t>(Band) * in.cols * 3));
  for (int from = 0; from < axis.outLength; from += Band) {
    const int to = std::min(from + Band, axis.outLength);
    ResampleRows(RowsOf(in), weights, from, to, band.data, static_cast<long>(band.step));
    cv::transpose(band.rowRange(0, to - from), out.colRange(from, to));
  }
}

// A picture whose pixels live in a buffer of the library's own allocator,
// freed when the picture closes: the frame is written once, where it stays.
VImage OwnedPicture(int width, int height, uint8_t*& pixels) {
  const size_t size = static_cast<size_t>(width) * height * 3;
  pixels = static_cast<uint8_t*>(g_malloc(size));
  VipsImage* image = vips_image_new_from_memory(pixels, size, width, height, 3, VIPS_FORMAT_UCHAR);
  if (!image) {
    g_free(pixels);
    throw vips::VError();
  }
  g_signal_connect(image, "postclose", G_CALLBACK(+[](VipsImage*, gpointer data) { g_free(data); }), pixels);
  image->Type = VIPS_INTERPRETATION_sRGB;
  return VImage(image);
}

// `picture` computed into `buffer`, as a matrix over it.
cv::Mat Computed(const VImage& picture, std::vector<uint8_t>& buffer) {
  const size_t bytes = static_cast<size_t>(picture.width()) * picture.height() * 3;
  uint8_t* pixels = Room(buffer, bytes);
  VipsImage* target = vips_image_new_from_memory(pixels, bytes, picture.width(), picture.height(), 3, VIPS_FORMAT_UCHAR);
  if (!target) throw vips::VError();
  const int failed = vips_image_write(picture.get_image(), target);
  g_object_unref(target);
  if (failed) throw vips::VError();
  return cv::Mat(picture.height(), picture.width(), CV_8UC3, pixels);
}

// `pixels` as they lie before the quarter turn `turn`, resampled to the frame:
// `across` and `down` say where the frame samples the turned picture. Each
// axis is one pass over rows, the second on the transposed picture; a quarter
// turn is that transposition, read forwards or backwards.
VImage Resampled(const cv::Mat& pixels, int turn, TResampleAxis across, TResampleAxis down,
                 std::vector<uint8_t>& transposed, std::vector<uint8_t>& band) {
  const bool sideways = turn == 9000 || turn == 27000;
  // The turned picture's x runs down the rows of `pixels` when sideways
  // (x' = y, or H - 1 - y), else its y does (y' = y, or H - 1 - y); the other
  // axis runs along them (y' = W - 1 - x or x; x' = x or W - 1 - x).
  TResampleAxis& first = sideways ? across : down;
  TResampleAxis& second = sideways ? down : across;
  first.reversed = turn == 27000 || turn == 18000;
  second.reversed = turn == 9000 || turn == 18000;
  cv::Mat turned(pixels.cols, first.outLength, CV_8UC3,
                 Room(transposed, static_cast<size_t>(pixels.cols) * first.outLength * 3));
  ResampledRows(pixels, first, turned, true, band);
  uint8_t* data = nullptr;
  VImage frame = OwnedPicture(across.outLength, down.outLength, data);
  cv::Mat out(down.outLength, across.outLength, CV_8UC3, data);
  ResampledRows(turned, second, out, !sideways, band);
  return frame;
}

// A picture decoded in memory (8-bit, three bands) resampled to exactly
// width × height by the frame maker's resampler.
VImage ResizedInMemory(const VImage& in, int width, int height) {
  if (in.width() == width && in.height() == height) return in;
  const cv::Mat pixels(in.height(), in.width(), CV_8UC3, const_cast<void*>(in.data()));
  std::vector<uint8_t> transposed, band;
  return Resampled(pixels, 0, {in.width(), width, 0, static_cast<double>(in.width()) / width},
                   {in.height(), height, 0, static_cast<double>(in.height()) / height}, transposed, band);
}

// The common Windows bitmap (uncompressed, 24 or 32 bits per pixel) read
// directly: the library would go through ImageMagick, many times slower.
// Anything else is left to that route.
std::optional<VImage> DecodePlainBmp(const std::string& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t offset = GetLe(b, 10, 4), headerSize = GetLe(b, 14, 4);
  const int32_t width = static_cast<int32_t>(GetLe(b, 18, 4)), rawHeight = static_cast<int32_t>(GetLe(b, 22, 4));
  const uint32_t bits = GetLe(b, 28, 2), compression = GetLe(b, 30, 4);
  if (headerSize < 40 || compression != 0 || (bits != 24 && bits != 32) || width <= 0 || width > 100000 ||
      rawHeight == 0 || rawHeight < -100000 || rawHeight > 100000)
    return std::nullopt;
  RefuseHuge(width, rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight);
  const bool bottomUp = rawHeight > 0;
  const int64_t height = bottomUp ? rawHeight : -static_cast<int64_t>(rawHeight);
  const int64_t step = bits / 8;
  const int64_t rowBytes = (width * step + 3) & ~int64_t{3};
  if (offset > b.size() || static_cast<int64_t>(b.size() - offset) < rowBytes * height) return std::nullopt;
  uint8_t* rgb = nullptr;
  VImage picture = OwnedPicture(width, static_cast<int>(height), rgb);
  for (int64_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(b.data()) + offset + (bottomUp ? height - 1 - y : y) * rowBytes;
    uint8_t* dst = rgb + y * width * 3;
    for (int64_t x = 0; x < width; ++x, src += step, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return picture;
}

// What the file's name promises: FormatNone for a name of no picture format.
int NamedFormat(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") return FormatJpeg;
  if (ext == ".png") return FormatPng;
  if (ext == ".gif") return FormatGif89;
  if (ext == ".tif" || ext == ".tiff") return FormatTiff;
  if (ext == ".bmp") return FormatBmp;
  if (ext == ".webp") return FormatWebp;
  return FormatNone;
}

// What a file's first bytes say it is, among the formats this program reads.
int ContentFormat(const fs::path& path) {
  const int code = DetectFormatCode(path);
  if (code == FormatNone && NamedFormat(path) == FormatJpeg) {
    // A JPEG that starts right and breaks at once is a broken JPEG, told in the decoder's words.
    std::ifstream in(path, std::ios::binary);
    char start[2] = {};
    if (in.read(start, 2) && start[0] == '\xFF' && start[1] == '\xD8') return FormatJpeg;
  }
  return code == FormatGif87 ? FormatGif89 : code;
}

const char* FormatName(int code) {
  switch (code) {
    case FormatJpeg: return "JPEG";
    case FormatPng: return "PNG";
    case FormatGif89: return "GIF";
    case FormatTiff: return "TIFF";
    case FormatBmp: return "BMP";
    case FormatWebp: return "WebP";
    default: return "unknown";
  }
}

// Only the formats this program reads, and only as the format the name
// promises: content sniffing must never hand a file to another loader (an
// SVG or a pixmap named .jpg, the library's own formats).
int CheckedFormat(const fs::path& path) {
  const int content = ContentFormat(path);
  if (content == FormatNone) throw std::runtime_error("not in a picture format this program reads");
  const int named = NamedFormat(path);
  if (named != FormatNone && named != content)
    throw std::runtime_error(std::string("the file holds ") + FormatName(content) + ", not the " + FormatName(named) +
                             " its name says");
  return content;
}

// The memory one decode may take at once. Progressive JPEG, interlaced PNG,
// WebP and GIF decode the whole picture before its first row comes (a
// progressive JPEG also keeps its coefficients), so a tiny file can claim a
// decode of gigabytes under the pixel limit; what the header says is checked first.
void RefuseCostly(const VImage& header, int format) {
  RefuseHuge(header.width(), header.height());
  auto flag = [&](const char* name) { return header.get_typeof(name) != 0 && header.get_int(name) != 0; };
  const bool progressive = format == FormatJpeg && (flag("interlaced") || flag("jpeg-multiscan"));
  const bool whole = progressive || (format == FormatPng && flag("interlaced")) || format == FormatWebp ||
                     format == FormatGif89;
  if (!whole) return;
  const int64_t sample = static_cast<int64_t>(vips_format_sizeof(header.format()));
  const int64_t bands = format == FormatWebp || format == FormatGif89 ? 4 : header.bands();
  const int64_t need = int64_t{header.width()} * header.height() * bands * sample * (progressive ? 3 : 1);
  if (need <= IKDecodeBudget) return;
  throw std::runtime_error("decoding the " + std::to_string(header.width()) + " x " + std::to_string(header.height()) +
                           " picture at once would take " + std::to_string(need >> 20) + " MB, more than " +
                           std::to_string(IKDecodeBudget >> 20) + " MB");
}

VImage LoadAs(int format, const vips::VSource& source, VOption* options) {
  switch (format) {
    case FormatJpeg: return VImage::jpegload_source(source, options);
    case FormatPng: return VImage::pngload_source(source, options);
    case FormatGif89: return VImage::gifload_source(source, options);
    case FormatTiff: return VImage::tiffload_source(source, options);
    case FormatWebp: return VImage::webpload_source(source, options);
    default: throw std::runtime_error("not in a picture format this program reads");
  }
}

// A JPEG cut short. Shrinking while decoding, the library fills the missing
// rows with grey and reports nothing, so a whole file is told by its end marker
// after the scan data (in scan data a 0xFF byte is never followed by 0xD9).
// Data after the end (a phone's trailer) is allowed; a damaged header is left
// to the decoder's own words.
void RefuseCutJpeg(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  auto byte = [&in] { return in.get(); };
  if (byte() != 0xFF || byte() != 0xD8) return;
  for (;;) {
    int c = byte();
    if (c == EOF) throw std::runtime_error("Premature end of JPEG file");
    if (c != 0xFF) return;
    while ((c = byte()) == 0xFF) {
    }
    if (c == EOF) throw std::runtime_error("Premature end of JPEG file");
    if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // markers without a length
    const int high = byte(), low = byte();
    if (low == EOF) throw std::runtime_error("Premature end of JPEG file");
    const int length = high << 8 | low;
    if (length < 2) return;  // a broken segment: the decoder's own words
    in.seekg(length - 2, std::ios::cur);
    if (c == 0xDA) break;
  }
  const std::streamoff scan = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (scan <= 0 || scan > size) throw std::runtime_error("Premature end of JPEG file");
  auto findEnd = [&](std::streamoff from) {
    std::vector<char> chunk(size_t{1} << 20);
    char previous = 0;
    in.clear();
    in.seekg(from);
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const std::streamsize n = in.gcount();
      for (std::streamsize i = 0; i < n; ++i) {
        if (previous == '\xFF' && chunk[static_cast<size_t>(i)] == '\xD9') return true;
        previous = chunk[static_cast<size_t>(i)];
      }
    }
    return false;
  };
  // The end is almost always near the file's end; a long trailer makes the whole scan the search.
  if (!findEnd(std::max(scan, size - 65536)) && !findEnd(scan))
    throw std::runtime_error("Premature end of JPEG file: it has no end");
}

// Opens a file without letting its name carry loader options ("a.jpg[shrink=2]").
VImage OpenLazy(const fs::path& path, VOption* options) {
  const int format = CheckedFormat(path);
  if (format == FormatBmp) {
    std::string bytes, error;
    if (!ReadWholeFile(path, bytes, error)) throw std::runtime_error(error);
    if (auto plain = DecodePlainBmp(bytes)) {
      delete options;  // a call would have taken it
      return *plain;
    }
    // Other bitmaps (compressed, 16 bits) are read by ImageMagick, which has
    // no streaming loader here; the content was checked to be a bitmap.
    delete options;
    std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
        vips_blob_copy(bytes.data(), bytes.size()), [](VipsBlob* b) { vips_area_unref(reinterpret_cast<VipsArea*>(b)); });
    VImage img = VImage::magickload_buffer(blob.get());
    RefuseHuge(img.width(), img.height());
    return img.copy_memory();
  }
  // The header alone first: what the decode would cost is known before it starts.
  RefuseCostly(LoadAs(format, vips::VSource::new_from_file(path.c_str()), nullptr), format);
  if (options && format == FormatJpeg) RefuseCutJpeg(path);
  return LoadAs(format, vips::VSource::new_from_file(path.c_str()), options);
}

VImage ResizeExact(const VImage& img, int width, int height) {
  VImage out = img;
  if (img.width() != width || img.height() != height) {
    const double h = static_cast<double>(width) / img.width();
    const double v = static_cast<double>(height) / img.height();
    out = img.resize(h, VImage::option()->set("vscale", v));
  }
  if (out.width() != width || out.height() != height)
    out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
  return out;
}

// Why the last call of this thread failed, in the library's own words.
thread_local std::string lastError;

// The library's message, on one line, without its repeated lines.
std::string OneLine(std::string_view text) {
  std::string out, line;
  auto flush = [&] {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && out.find(line) == std::string::npos) out += (out.empty() ? "" : "; ") + line;
    line.clear();
  };
  for (char c : text) {
    if (c == '\n')
      flush();
    else
      line += c;
  }
  flush();
  return out;
}

template <class F>
IKImage Guarded(F&& make) {
  InitVips();
  lastError.clear();
  try {
    IKImage image = make();
    if (image.Empty() && lastError.empty()) lastError = "not a picture this program can read";
    return image;
  } catch (const vips::VError& e) {
    lastError = OneLine(e.what());
    vips_error_clear();
    return IKImage();
  } catch (const std::exception& e) {
    lastError = OneLine(e.what());
    return IKImage();
  }
}

template <class F>
bool GuardedBool(F&& run) {
  InitVips();
  lastError.clear();
  try {
    return run();
  } catch (const vips::VError& e) {
    lastError = OneLine(e.what());
    vips_error_clear();
    return false;
  } catch (const std::exception& e) {
    lastError = OneLine(e.what());
    return false;
  }
}

VOption* StrictLoad() { return VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED); }

bool SaveBlob(const fs::path& path, VipsBlob* blob) {
  size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string error;
  bool ok = WriteFileAtomic(path, std::string_view(static_cast<const char*>(data), size), error);
  vips_area_unref(reinterpret_cast<VipsArea*>(blob));
  if (!ok) lastError = error;  // the cause, such as a full disk
  return ok;
}

void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A plain Windows bitmap: 24 bits per pixel, bottom-up rows padded to 4 bytes.
std::string EncodeBmp(const Bitmap24& bmp) {
  const uint32_t rowBytes = (static_cast<uint32_t>(bmp.Width()) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(bmp.Height());
  std::string out;
  out.reserve(54 + imageBytes);
  out += "BM";
  PutLe(out, 54 + imageBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(bmp.Width()), 4);
  PutLe(out, static_cast<uint32_t>(bmp.Height()), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, imageBytes, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  const std::string padding(rowBytes - bmp.Stride(), '\0');
  for (int y = bmp.Height() - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(bmp.Row(y)), bmp.Stride());
    out += padding;
  }
  return out;
}

}  // namespace

IKImage::IKImage() = default;
IKImage::IKImage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
IKImage::~IKImage() = default;
IKImage::IKImage(IKImage&&) noexcept = default;
IKImage& IKImage::operator=(IKImage&&) noexcept = default;
int IKImage::Width() const { return impl_ ? impl_->image.width() : 0; }
int IKImage::Height() const { return impl_ ? impl_->image.height() : 0; }

void IKReleaseFreedMemory() { malloc_trim(0); }

int DetectFormatCode(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 12> b{};
  in.read(reinterpret_cast<char*>(b.data()), b.size());
  const auto n = in.gcount();
  auto starts = [&](std::initializer_list<unsigned char> sig) {
    if (n < static_cast<std::streamsize>(sig.size())) return false;
    return std::equal(sig.begin(), sig.end(), b.begin());
  };
  if (starts({'B', 'M'})) return FormatBmp;
  if (starts({0xFF, 0xD8, 0xFF})) return FormatJpeg;
  if (starts({'G', 'I', 'F', '8', '7', 'a'})) return FormatGif87;
  if (starts({'G', 'I', 'F', '8', '9', 'a'})) return FormatGif89;
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return FormatTiff;
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return FormatPng;
  if (n >= 12 && starts({'R', 'I', 'F', 'F'}) && std::equal(b.begin() + 8, b.begin() + 12, "WEBP")) return FormatWebp;
  return FormatNone;
}

const std::string& IKLastError() { return lastError; }

bool IKCheckJpegFrame(const fs::path& path, std::string& error) {
  std::error_code ec;
  // A pipe or a folder is no picture, and must not be waited on.
  if (!fs::is_regular_file(path, ec)) {
    error = "cannot read " + path.string();
    return false;
  }
  if (DetectFormatCode(path) != FormatJpeg) {
    error = "not a JPEG picture: " + path.string();
    return false;
  }
  // Decoded to the end, as strictly as a viewer would need it.
  const bool whole = GuardedBool([&] {
    // Through the same opener as every load: the file's name carries no loader options.
    OpenLazy(path, StrictLoad()).avg();
    return true;
  });
  if (!whole) {
    error = "not a whole JPEG picture: " + path.string() + (lastError.empty() ? "" : " (" + lastError + ")");
    return false;
  }
  return true;
}

bool IKFileType(const fs::path& path, ImageFileInfo& info) {
  info = ImageFileInfo{};
  if (DetectFormatCode(path) == FormatBmp) {
    // The size is in the header; decoding the whole picture for it would be a waste.
    std::ifstream in(path, std::ios::binary);
    std::string header(54, '\0');
    if (in.read(header.data(), 54)) {
      const auto w = static_cast<int32_t>(GetLe(header, 18, 4)), h = static_cast<int32_t>(GetLe(header, 22, 4));
      if (GetLe(header, 14, 4) >= 40 && w > 0 && h != 0) {
        info = {w, h < 0 ? -h : h, FormatBmp};
        return true;
      }
    }
  }
  return GuardedBool([&] {
    VImage img = OpenLazy(path, nullptr);
    if (img.width() <= 0 || img.height() <= 0) return false;
    const int code = DetectFormatCode(path);
    info.width = img.width();
    info.height = img.height();
    info.format = code == FormatNone ? FormatOther : code;
    if (img.get_typeof(VIPS_META_ORIENTATION) != 0) info.orientation = img.get_int(VIPS_META_ORIENTATION);
    return true;
  });
}

IKImage IKFileLoad(const fs::path& path) {
  return Guarded([&] {
    VImage img = OpenLazy(path, StrictLoad());
    return Wrap(Upright(ToRgb8(img), UprightOf(OrientationOf(img))).copy_memory());
  });
}

IKImage IKFileLoadScaled(const fs::path& path, int width, int height) {
  if (width <= 0 || height <= 0) return IKImage();
  return Guarded([&] {
    VOption* options = StrictLoad();
    const int format = DetectFormatCode(path);
    // width × height is the upright picture's size; the turn is made on the
    // decoded pixels, before the resize.
    int storedWidth = 0, storedHeight = 0;
    TUpright upright;
    if (format != FormatBmp) {  // the header only, let go before the decode
      const VImage header = OpenLazy(path, nullptr);
      storedWidth = header.width();
      storedHeight = header.height();
      upright = UprightOf(OrientationOf(header));
    }
    if (format == FormatJpeg) {
      const bool across = upright.turn % 18000 != 0;  // a quarter turn swaps the sides
      const int uprightWidth = across ? storedHeight : storedWidth;
      const int uprightHeight = across ? storedWidth : storedHeight;
      const double factor = std::min(static_cast<double>(uprightWidth) / width,
                                     static_cast<double>(uprightHeight) / height);
      // Leave the final resample at least a factor of two, as a full decode
      // followed by the same resize would have; that keeps the result equivalent.
      int shrink = 1;
      while (shrink < 8 && shrink * 4 <= factor) shrink *= 2;
      if (shrink > 1) options->set("shrink", shrink);
    } else if (format != FormatBmp && upright.None()) {
      // Formats without shrink-on-load are read top to bottom into the resize,
      // never held whole: a large PNG or TIFF costs a few rows, not its full size.
      VImage img = ToRgb8(OpenLazy(path, options->set("access", VIPS_ACCESS_SEQUENTIAL)));
      // The copy pulls the whole file through: a damaged one fails here as well.
      return Wrap(ResizeExact(img, width, height).copy_memory());
    }
    // Decode completely first: a damaged file must fail here, not half-way through the resize.
    return Wrap(ResizedInMemory(Upright(ToRgb8(OpenLazy(path, options)).copy_memory(), upright).copy_memory(), width,
                                height));
  });
}

namespace {

// The rectangle [x0, x1) × [y0, y1) of the picture turned by a quarter turn,
// black outside the picture, as it lies before the turn: only the photo's pixels
// under it are read.
// The rectangle [x0, x1) × [y0, y1) of `picture`, black where it lies outside
// the picture, wholly outside included (the library refuses to embed a picture
// that misses its canvas).
VImage CutWithBlack(const VImage& picture, int x0, int y0, int x1, int y1) {
  const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
  const int cx1 = std::min(x1, picture.width()), cy1 = std::min(y1, picture.height());
  if (cx0 >= cx1 || cy0 >= cy1)
    return VImage::black(x1 - x0, y1 - y0, VImage::option()->set("bands", picture.bands())).cast(picture.format());
  const VImage cut = picture.extract_area(cx0, cy0, cx1 - cx0, cy1 - cy0);
  if (cx0 == x0 && cy0 == y0 && cx1 == x1 && cy1 == y1) return cut;
  return cut.embed(cx0 - x0, cy0 - y0, x1 - x0, y1 - y0,
                   VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", 0.0));
}

VImage UnturnedCut(const VImage& picture, int turn, int x0, int y0, int x1, int y1) {
  // The same pixels before the turn (x' = y, y' = W-1-x for a quarter to the left).
  const int w = picture.width(), h = picture.height();
  int ux0 = x0, uy0 = y0, ux1 = x1, uy1 = y1;
  switch (turn) {
    case 9000: ux0 = w - y1, ux1 = w - y0, uy0 = x0, uy1 = x1; break;
    case 18000: ux0 = w - x1, ux1 = w - x0, uy0 = h - y1, uy1 = h - y0; break;
    case 27000: ux0 = y0, ux1 = y1, uy0 = h - x1, uy1 = h - x0; break;
    default: break;
  }
  return CutWithBlack(picture, ux0, uy0, ux1, uy1);
}

}  // namespace

// Doubles while the next shrink still leaves the decoded crop at least the frame.
int IKFrameShrink(const IKRect& crop, int width, int height) {
  int k = 1;
  while (k < 8 && crop.Width() / (2.0 * k) >= width && crop.Height() / (2.0 * k) >= height) k *= 2;
  return k;
}

IKImage IKTrimFrame(const fs::path& path, int rotation, const IKRect& crop, int width, int height,
                    bool shrinkOnLoad) {
  IKFrameMaker maker;
  return maker.Make(path, rotation, crop, width, height, shrinkOnLoad);
}

// Working pictures kept from one frame to the next.
struct IKFrameMaker::Buffers {
  std::vector<uint8_t> region, transposed, band;
};

IKFrameMaker::IKFrameMaker() : buffers_(std::make_unique<Buffers>()) {}
IKFrameMaker::~IKFrameMaker() = default;

IKImage IKFrameMaker::Make(const fs::path& path, int rotation, const IKRect& crop, int width, int height,
                           bool shrinkOnLoad) {
  if (width <= 0 || height <= 0 || crop.Width() <= 0 || crop.Height() <= 0) return IKImage();
  return Guarded([&] {
    VOption* options = StrictLoad();
    const int format = DetectFormatCode(path);
    const bool jpeg = format == FormatJpeg;
    const int k = shrinkOnLoad && jpeg ? IKFrameShrink(crop, width, height) : 1;
    // A plain bitmap has no orientation, and its loader would read it whole.
    const std::optional<VImage> header =
        format == FormatBmp ? std::nullopt : std::optional<VImage>(OpenLazy(path, nullptr));
    const int fullWidth = header ? header->width() : 0, fullHeight = header ? header->height() : 0;
    if (k > 1) options->set("shrink", k);
    // The crop is in the upright photo: its EXIF turn joins the project's.
    const TUpright upright = header ? UprightOf(OrientationOf(*header)) : TUpright{};
    const int turn = QuarterTurn(rotation + upright.turn);
    const bool quarter = turn % 9000 == 0;
    // A quarter turn is applied to the cut rectangle only, so the photo can be
    // read top to bottom and never held whole.
    if (quarter) options->set("access", VIPS_ACCESS_SEQUENTIAL);
    VImage decoded = ToRgb8(OpenLazy(path, options));
    if (k > 1 && (k * decoded.width() < fullWidth || k * decoded.height() < fullHeight)) {
      // The decoder drops a partly covered last column or row; its edge stands in for it.
      decoded = decoded.embed(0, 0, decoded.width() + (k * decoded.width() < fullWidth ? 1 : 0),
                              decoded.height() + (k * decoded.height() < fullHeight ? 1 : 0),
                              VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    if (upright.mirror) decoded = decoded.fliphor();
    // Where the crop lies in the decoded picture. A shrunk side is not always an
    // exact k-th of the photo's: the difference sits at the right and bottom
    // (the left once mirrored), which a turn may bring in front of the crop.
    double left = crop.left + crop.subX, top = crop.top + crop.subY;
    if (k > 1) {
      const int padX = k * decoded.width() - fullWidth;
      const int padY = k * decoded.height() - fullHeight;
      const int leadX = upright.mirror ? padX : 0, trailX = upright.mirror ? 0 : padX;
      switch (turn) {
        case 0: left += leadX; break;
        case 9000: top += trailX; break;
        case 18000: left += trailX; top += padY; break;
        case 27000: left += padY; top += leadX; break;
        default: break;
      }
      left /= k;
      top /= k;
    }
    const double cropWidth = static_cast<double>(crop.Width()) / k;
    const double cropHeight = static_cast<double>(crop.Height()) / k;
    // The crop's whole pixels, black where they lie outside the photo; the
    // resampler repeats the region's edge where its reach goes past it.
    const int ix0 = static_cast<int>(std::floor(left)), iy0 = static_cast<int>(std::floor(top));
    const int ix1 = static_cast<int>(std::ceil(left + cropWidth)), iy1 = static_cast<int>(std::ceil(top + cropHeight));
    const VImage region =
        quarter ? UnturnedCut(decoded, turn, ix0, iy0, ix1, iy1) : CutWithBlack(Turned(decoded, turn), ix0, iy0, ix1, iy1);
    const TResampleAxis across{ix1 - ix0, width, left - ix0, cropWidth / width};
    const TResampleAxis down{iy1 - iy0, height, top - iy0, cropHeight / height};
    return Wrap(Resampled(Computed(region, buffers_->region), quarter ? turn : 0, across, down, buffers_->transposed,
                          buffers_->band));
  });
}

IKImage IKFileThumbnail(const fs::path& path, int width, int height) {
  if (width <= 0 || height <= 0) return IKImage();
  // Formats the library reads only through ImageMagick (BMP) have no streaming loader.
  if (DetectFormatCode(path) == FormatBmp) return IKFileLoadScaled(path, width, height);
  return Guarded([&] {
    OpenLazy(path, nullptr);  // the format and the decode's cost, from the header
    if (DetectFormatCode(path) == FormatJpeg) RefuseCutJpeg(path);
    // The library's own fastest path: shrink-on-load where the format has it,
    // a streaming decode on every core, one high-quality resample.
    VImage img = VImage::thumbnail_source(vips::VSource::new_from_file(path.c_str()), width,
                                          VImage::option()
                                              ->set("height", height)
                                              ->set("size", VIPS_SIZE_FORCE)
                                              ->set("option_string", "fail_on=truncated"));
    img = ToRgb8(img);
    if (img.width() != width || img.height() != height) img = ResizeExact(img, width, height);
    return Wrap(img);  // still lazy: the saver pulls it through
  });
}

namespace {

// `out` with the camera's data of `from`, the picture it was made of. The
// profile goes along only where the pixels kept its colours (an sRGB photo);
// the rest of the header (size, bands, resolution) is the new picture's own.
VImage WithCameraData(const VImage& out, const VImage& from) {
  VImage copy = out.copy();
  const bool sameColours = from.interpretation() == VIPS_INTERPRETATION_sRGB && from.format() == VIPS_FORMAT_UCHAR;
  gchar** names = vips_image_get_fields(from.get_image());
  for (gchar** name = names; name && *name; ++name) {
    const std::string_view field = *name;
    const bool camera = field.starts_with("exif-") || field == VIPS_META_XMP_NAME || field == VIPS_META_IPTC_NAME ||
                        (field == VIPS_META_ICC_NAME && sameColours);
    GValue value = G_VALUE_INIT;
    if (camera && vips_image_get(from.get_image(), *name, &value) == 0) {
      vips_image_set(copy.get_image(), *name, &value);
      g_value_unset(&value);
    }
  }
  g_strfreev(names);
  return copy;
}

}  // namespace

IKImage IKFileResized(const fs::path& path, int width, int height) {
  if (width <= 0 || height <= 0) return IKImage();
  if (DetectFormatCode(path) != FormatJpeg) return IKFileThumbnail(path, width, height);
  ImageFileInfo info;
  if (!IKFileType(path, info)) return IKImage();
  IKFrameMaker maker;
  IKImage made =
      maker.Make(path, 0, IKRect{0, 0, info.UprightWidth(), info.UprightHeight()}, width, height);
  if (made.Empty()) return IKImage();
  return Guarded([&] { return Wrap(WithCameraData(made.impl()->image, OpenLazy(path, nullptr))); });
}

IKImage IKResize(const IKImage& image, int width, int height) {
  if (image.Empty() || width <= 0 || height <= 0) return IKImage();
  return Guarded([&] { return Wrap(ResizedInMemory(image.impl()->image, width, height)); });
}

IKImage IKRotation(const IKImage& image, int angle) {
  if (image.Empty()) return IKImage();
  return Guarded([&] {
    const VImage& in = image.impl()->image;
    const int turn = ((angle % 36000) + 36000) % 36000;
    if (turn == 0) return Wrap(in.copy_memory());
    // Quarter turns are lossless; the library turns clockwise, we turn counter-clockwise.
    if (turn == 9000) return Wrap(in.rot(VIPS_ANGLE_D270).copy_memory());
    if (turn == 18000) return Wrap(in.rot(VIPS_ANGLE_D180).copy_memory());
    if (turn == 27000) return Wrap(in.rot(VIPS_ANGLE_D90).copy_memory());
    VImage out = in.rotate(-angle / 100.0, VImage::option()->set("background", White()));
    return Wrap(out.copy_memory());
  });
}

IKImage IKSetGray(const IKImage& image) {
  if (image.Empty()) return IKImage();
  return Guarded([&] {
    VImage grey = image.impl()->image.colourspace(VIPS_INTERPRETATION_B_W);
    return Wrap(VImage::bandjoin(std::vector<VImage>{grey, grey, grey}).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory());
  });
}

IKImage IKCutRectImage(const IKImage& image, const IKRect& rect) {
  if (image.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return IKImage();
  return Guarded([&] {
    VImage out = image.impl()->image.embed(-rect.left, -rect.top, rect.Width(), rect.Height(),
                                           VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", White()));
    return Wrap(out.copy_memory());
  });
}

bool IKImageOut(Bitmap24& target, const IKImage& image, const IKRect& rect) {
  if (image.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return false;
  IKImage scaled = IKResize(image, rect.Width(), rect.Height());
  if (scaled.Empty()) return false;
  target.Draw(IKBitmapFromDib(scaled), rect.left, rect.top);
  return true;
}

namespace {

// The picture as a saver takes it: its camera data kept with the orientation
// said to be upright (the pixels already are), or nothing kept.
VImage ForSaving(const VImage& picture, IKMetadata metadata) {
  if (metadata == IKMetadata::Strip) return picture;
  VImage out = picture.copy();
  out.set(VIPS_META_ORIENTATION, 1);
  return out;
}

bool Strip(IKMetadata metadata) { return metadata == IKMetadata::Strip; }

}  // namespace

IKImage IKShare(const IKImage& image) {
  if (image.Empty()) return IKImage();
  return IKImage(std::make_unique<IKImage::Impl>(IKImage::Impl{image.impl()->image}));
}

std::vector<uint8_t> IKJpegBytes(const IKImage& image, int quality) {
  std::vector<uint8_t> bytes;
  if (image.Empty()) return bytes;
  GuardedBool([&] {
    VipsBlob* blob = image.impl()->image.jpegsave_buffer(VImage::option()
                                                             ->set("Q", std::clamp(quality, 1, 100))
                                                             ->set("strip", true)
                                                             ->set("interlace", false)
                                                             ->set("optimize_coding", false));
    size_t size = 0;
    const auto* data = static_cast<const uint8_t*>(vips_blob_get(blob, &size));
    bytes.assign(data, data + size);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return true;
  });
  return bytes;
}

bool IKJpegFileSave(const fs::path& path, const IKImage& image, int quality, IKMetadata metadata) {
  if (image.Empty()) return false;
  return GuardedBool([&] {
    VipsBlob* blob = ForSaving(image.impl()->image, metadata)
                         .jpegsave_buffer(VImage::option()
                                              ->set("Q", std::clamp(quality, 1, 100))
                                              ->set("strip", Strip(metadata))
                                              ->set("interlace", false)
                                              ->set("optimize_coding", false));
    return SaveBlob(path, blob);
  });
}

namespace {

heif_error AppendBytes(heif_context*, const void* data, size_t size, void* bytes) {
  const auto* from = static_cast<const uint8_t*>(data);
  static_cast<std::vector<uint8_t>*>(bytes)->insert(static_cast<std::vector<uint8_t>*>(bytes)->end(), from, from + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// AV1 in HEIF through libheif itself, set as libvips' saver sets it (speed 5,
// 4:2:0 chroma below quality 90): that saver has no way to the matrices.
std::vector<uint8_t> AvifBytes(const VImage& image, IKFrameQuality setting) {
  const int width = image.width(), height = image.height(), bands = image.bands();
  if (image.format() != VIPS_FORMAT_UCHAR || (bands != 3 && bands != 4)) return {};
  heif_image* raw = nullptr;
  if (heif_image_create(width, height, heif_colorspace_RGB,
                        bands == 4 ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &raw).code)
    return {};
  const std::unique_ptr<heif_image, decltype(&heif_image_release)> picture(raw, heif_image_release);
  if (heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8).code) return {};
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  size_t size = 0;
  const std::unique_ptr<void, decltype(&g_free)> pixels(image.write_to_memory(&size), g_free);
  const size_t row = static_cast<size_t>(width) * bands;
  for (int y = 0; y < height; ++y)
    std::memcpy(plane + static_cast<size_t>(y) * stride, static_cast<const uint8_t*>(pixels.get()) + y * row, row);

  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder).code) return {};
  const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
  const int quality = std::clamp(setting.quality, 1, 100);
  bool set = !heif_encoder_set_lossy_quality(rawEncoder, quality).code &&
             !heif_encoder_set_parameter_integer(rawEncoder, "speed", 5).code &&
             !heif_encoder_set_parameter_string(rawEncoder, "chroma", quality >= 90 ? "444" : "420").code;
  if (setting.matrices > 0) {
    // libheif hands "aom:" parameters to the encoder as they are.
    const std::string level = std::to_string(std::clamp(setting.matrices, 1, 14));
    set = set && !heif_encoder_set_parameter_string(rawEncoder, "aom:enable-qm", "1").code &&
          !heif_encoder_set_parameter_string(rawEncoder, "aom:qm-min", level.c_str()).code &&
          !heif_encoder_set_parameter_string(rawEncoder, "aom:qm-max", level.c_str()).code;
  }
  if (!set) return {};
  heif_image_handle* handle = nullptr;
  if (heif_context_encode_image(context.get(), raw, rawEncoder, nullptr, &handle).code) return {};
  heif_image_handle_release(handle);
  std::vector<uint8_t> bytes;
  heif_writer writer{1, AppendBytes};
  if (heif_context_write(context.get(), &writer, &bytes).code) return {};
  return bytes;
}

}  // namespace

std::vector<uint8_t> IKFrameBytes(const IKImage& image, IKFrameFormat format, IKFrameQuality setting) {
  if (format == IKFrameFormat::Jpeg) return IKJpegBytes(image, setting.quality);
  std::vector<uint8_t> bytes;
  if (image.Empty()) return bytes;
  GuardedBool([&] {
    if (format == IKFrameFormat::Avif) {
      bytes = AvifBytes(image.impl()->image, setting);
      return true;
    }
    VipsBlob* blob = image.impl()->image.webpsave_buffer(
        VImage::option()->set("Q", std::clamp(setting.quality, 1, 100))->set("strip", true));
    size_t size = 0;
    const auto* data = static_cast<const uint8_t*>(vips_blob_get(blob, &size));
    bytes.assign(data, data + size);
    vips_area_unref(reinterpret_cast<VipsArea*>(blob));
    return true;
  });
  return bytes;
}

namespace {

// A picture's luma (the weights JPEG's own luma takes), as floats.
cv::Mat LumaOf(const VImage& x) {
  const VImage rgb = x.extract_band(0, VImage::option()->set("n", 3)).cast(VIPS_FORMAT_UCHAR);
  size_t size = 0;
  const std::unique_ptr<void, decltype(&g_free)> data(rgb.write_to_memory(&size), g_free);
  cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC3, data.get()), wide, luma;
  pixels.convertTo(wide, CV_32FC3);
  cv::transform(wide, luma, cv::Matx13f(0.299f, 0.587f, 0.114f));
  return luma;
}

// SSIM's Gaussian window of σ 1.5, cut where it falls below a fifth of its
// peak (five taps), as the imaging library's blur cuts it: the measure every
// figure of the frames' look has been given in. On OpenCV's threads, one
// picture's worth of buffers a measure, so several may run at once.
double SsimOf(const VImage& a, const VImage& b) {
  const cv::Mat x = LumaOf(a), y = LumaOf(b);
  static const cv::Mat window = [] {
    cv::Mat taps(1, 5, CV_32F);
    for (int i = 0; i < 5; ++i) taps.at<float>(i) = std::exp(-static_cast<float>((i - 2) * (i - 2)) / (2 * 1.5f * 1.5f));
    return cv::Mat(taps / cv::sum(taps)[0]);
  }();
  auto blur = [](const cv::Mat& v) {
    cv::Mat out;
    cv::sepFilter2D(v, out, CV_32F, window, window, {-1, -1}, 0, cv::BORDER_REPLICATE);
    return out;
  };
  const float c1 = (0.01f * 255) * (0.01f * 255), c2 = (0.03f * 255) * (0.03f * 255);
  const cv::Mat mx = blur(x), my = blur(y);
  const cv::Mat sxx = blur(x.mul(x)) - mx.mul(mx), syy = blur(y.mul(y)) - my.mul(my), sxy = blur(x.mul(y)) - mx.mul(my);
  const cv::Mat top = (2 * mx.mul(my) + c1).mul(2 * sxy + c2);
  const cv::Mat bottom = (mx.mul(mx) + my.mul(my) + c1).mul(sxx + syy + c2);
  return cv::mean(top / bottom)[0];
}

// The frame encoded so and read back; empty when it cannot be encoded.
std::optional<VImage> RoundTrip(const IKImage& frame, IKFrameFormat format, IKFrameQuality quality,
                                size_t* size = nullptr) {
  const std::vector<uint8_t> bytes = IKFrameBytes(frame, format, quality);
  if (bytes.empty()) return std::nullopt;
  if (size) *size = bytes.size();
  return VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

// The lowest of `low`..`high` for which `reaches` holds (it holds at `high`
// and then at every step above). Three steps are tried at once, each on its
// own thread: one encode keeps only a few of a machine's cores busy.
template <typename F>
int LowestReaching(int low, int high, F&& reaches) {
  constexpr int kAtOnce = 3;
  while (low < high) {
    std::vector<int> steps;
    for (int i = 1; i <= kAtOnce; ++i) {
      const int step = low + (high - low) * i / (kAtOnce + 1);
      if (steps.empty() || step > steps.back()) steps.push_back(step);
    }
    std::vector<std::future<bool>> tries;
    for (int step : steps) tries.push_back(std::async(std::launch::async, [&reaches, step] { return reaches(step); }));
    std::vector<bool> reached;
    for (auto& one : tries) reached.push_back(one.get());
    const auto first = std::find(reached.begin(), reached.end(), true);
    if (first == reached.end()) {
      low = steps.back() + 1;
      continue;
    }
    const size_t at = static_cast<size_t>(first - reached.begin());
    high = steps[at];
    if (at > 0) low = steps[at - 1] + 1;
  }
  return high;
}

}  // namespace

IKImage IKFrameFromBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return IKImage();
  return Guarded([&] { return Wrap(ToRgb8(VImage::new_from_buffer(bytes.data(), bytes.size(), "")).copy_memory()); });
}

double IKSsim(const IKImage& a, const IKImage& b) {
  if (a.Empty() || b.Empty() || a.Width() != b.Width() || a.Height() != b.Height()) return 0;
  double ssim = 0;
  GuardedBool([&] {
    ssim = SsimOf(a.impl()->image, b.impl()->image);
    return true;
  });
  return ssim;
}

IKFrameQuality IKMatchingQuality(const IKImage& frame, IKFrameFormat format, int jpegQuality,
                                 const std::atomic<bool>* cancel) {
  if (format == IKFrameFormat::Jpeg || frame.Empty()) return jpegQuality;
  if (IKHasAlpha(frame)) {
    // Measured as it shows on a white page: a JPEG has no alpha to compare with.
    const IKImage flat = IKOnWhite(frame);
    return flat.Empty() ? IKFrameQuality(jpegQuality) : IKMatchingQuality(flat, format, jpegQuality, cancel);
  }
  const auto cancelled = [cancel] { return cancel && cancel->load(); };
  IKFrameQuality found = 100;
  GuardedBool([&] {
    const VImage& pixels = frame.impl()->image;
    const std::optional<VImage> jpeg = RoundTrip(frame, IKFrameFormat::Jpeg, jpegQuality);
    if (!jpeg) return false;
    const double target = SsimOf(*jpeg, pixels);
    // Each setting tried once: whether it reaches the JPEG's look, and its bytes.
    std::map<std::pair<int, int>, std::pair<bool, size_t>> tried;
    std::mutex trying;
    auto attempt = [&](IKFrameQuality setting) {
      const std::pair key{setting.quality, setting.matrices};
      {
        std::lock_guard lock(trying);
        if (auto known = tried.find(key); known != tried.end()) return known->second;
      }
      size_t size = 0;
      const std::optional<VImage> back = RoundTrip(frame, format, setting, &size);
      const std::pair result{back && SsimOf(*back, pixels) >= target, size};
      std::lock_guard lock(trying);
      return tried[key] = result;
    };
    // Similarity grows with quality, and with the matrices' level.
    // Once cancelled, every step "reaches": the search ends without another encode.
    found = LowestReaching(1, 100, [&](int q) { return cancelled() || attempt(q).first; });
    if (cancelled() || format != IKFrameFormat::Avif || !attempt(found).first) return true;
    const int level =
        LowestReaching(1, 15, [&](int m) { return m == 15 || cancelled() || attempt({found.quality, m}).first; });
    if (cancelled()) return true;
    // The flattest matrices can cost more than none at all.
    if (level < 15 && attempt({found.quality, level}).second < attempt(found).second) found.matrices = level;
    return true;
  });
  return found;
}

bool IKAnimationFileSave(const fs::path& path, const std::vector<const IKImage*>& frames, int delayMs,
                         IKAnimation format, int quality) {
  if (frames.empty() || delayMs < 1) return false;
  const int width = frames.front()->Width(), height = frames.front()->Height();
  for (const IKImage* frame : frames)
    if (!frame || frame->Empty() || frame->Width() != width || frame->Height() != height) return false;
  return GuardedBool([&] {
    std::vector<VImage> pages;
    for (const IKImage* frame : frames) pages.push_back(frame->impl()->image);
    // The savers take the frames as one tall picture, cut by its page height.
    VImage strip = VImage::arrayjoin(pages, VImage::option()->set("across", 1)).copy();
    strip.set("page-height", height);
    strip.set("delay", std::vector<int>(frames.size(), delayMs));
    strip.set("loop", 0);
    VipsBlob* blob =
        format == IKAnimation::Webp
            ? strip.webpsave_buffer(VImage::option()->set("Q", std::clamp(quality, 1, 100))->set("strip", true))
            // A pixel within 4 levels of the frame before keeps that frame's: far below what an eye
            // sees on a turntable's still backdrop, and most of a GIF's bytes where sensor grain moves.
            : strip.gifsave_buffer(VImage::option()
                                       ->set("dither", 1.0)
                                       ->set("effort", 7)
                                       ->set("interframe_maxerror", 4.0)
                                       ->set("strip", true));
    return SaveBlob(path, blob);
  });
}

bool IKWebpFileSave(const fs::path& path, const IKImage& image, int quality, IKMetadata metadata) {
  if (image.Empty()) return false;
  return GuardedBool([&] {
    return SaveBlob(path, ForSaving(image.impl()->image, metadata)
                              .webpsave_buffer(VImage::option()
                                                   ->set("Q", std::clamp(quality, 1, 100))
                                                   ->set("strip", Strip(metadata))));
  });
}

bool IKDeepZoomSave(const fs::path& base, const IKImage& image, int tile, int overlap, int quality) {
  if (image.Empty() || tile < 16 || overlap < 0 || 2 * overlap >= tile) return false;
  return GuardedBool([&] {
    ForSaving(image.impl()->image, IKMetadata::Strip)
        .dzsave(base.string().c_str(), VImage::option()
                                           ->set("tile_size", tile)
                                           ->set("overlap", overlap)
                                           ->set("suffix", (".jpg[Q=" + std::to_string(std::clamp(quality, 1, 100)) +
                                                            ",strip]").c_str()));
    return true;
  });
}

bool IKBmpFileSave(const fs::path& path, const IKImage& image) {
  if (image.Empty()) return false;
  Bitmap24 bmp = IKBitmapFromDib(image);
  if (bmp.Empty()) return false;
  std::string error;
  return WriteFileAtomic(path, EncodeBmp(bmp), error);
}

bool IKGifFileSave(const fs::path& path, const IKImage& image) {
  if (image.Empty()) return false;
  return GuardedBool([&] { return SaveBlob(path, image.impl()->image.gifsave_buffer()); });
}

bool IKTiffFileSave(const fs::path& path, const IKImage& image, IKMetadata metadata) {
  if (image.Empty()) return false;
  return GuardedBool([&] {
    return SaveBlob(path, ForSaving(image.impl()->image, metadata)
                              .tiffsave_buffer(VImage::option()->set("strip", Strip(metadata))));
  });
}

bool IKPngFileSave(const fs::path& path, const IKImage& image, IKMetadata metadata) {
  if (image.Empty()) return false;
  return GuardedBool([&] {
    return SaveBlob(path, ForSaving(image.impl()->image, metadata)
                              .pngsave_buffer(VImage::option()->set("strip", Strip(metadata))));
  });
}

Bitmap24 IKBitmapFromDib(const IKImage& image) {
  if (image.Empty()) return Bitmap24();
  InitVips();
  try {
    size_t size = 0;
    void* raw = image.impl()->image.write_to_memory(&size);
    std::unique_ptr<void, decltype(&g_free)> owner(raw, &g_free);
    Bitmap24 bmp;
    bmp.SetSize(image.Width(), image.Height());
    if (size != bmp.Stride() * static_cast<size_t>(bmp.Height())) return Bitmap24();
    const auto* src = static_cast<const uint8_t*>(raw);
    uint8_t* dst = bmp.Data();
    for (size_t i = 0; i < size; i += 3) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
    }
    return bmp;
  } catch (const vips::VError&) {
    vips_error_clear();
    return Bitmap24();
  }
}

IKImage IKDibFromBitmap(const Bitmap24& bitmap) {
  if (bitmap.Empty()) return IKImage();
  return Guarded([&] {
    std::vector<uint8_t> rgb(bitmap.Data(), bitmap.Data() + bitmap.Stride() * static_cast<size_t>(bitmap.Height()));
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    VImage img = VImage::new_from_memory(rgb.data(), rgb.size(), bitmap.Width(), bitmap.Height(), 3, VIPS_FORMAT_UCHAR);
    return Wrap(img.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory());
  });
}

IKImage IKDibWithAlpha(const Bitmap24& bitmap, const uint8_t* alpha, size_t alphaStride) {
  if (bitmap.Empty() || !alpha) return IKImage();
  return Guarded([&] {
    const size_t w = static_cast<size_t>(bitmap.Width()), h = static_cast<size_t>(bitmap.Height());
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t y = 0; y < h; ++y) {
      const uint8_t* in = bitmap.Row(static_cast<int>(y));
      const uint8_t* a = alpha + y * alphaStride;
      uint8_t* out = rgba.data() + y * w * 4;
      for (size_t x = 0; x < w; ++x) {
        out[4 * x] = in[3 * x + 2], out[4 * x + 1] = in[3 * x + 1], out[4 * x + 2] = in[3 * x], out[4 * x + 3] = a[x];
      }
    }
    VImage img = VImage::new_from_memory(rgba.data(), rgba.size(), bitmap.Width(), bitmap.Height(), 4, VIPS_FORMAT_UCHAR);
    return Wrap(img.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory());
  });
}

bool IKHasAlpha(const IKImage& image) { return !image.Empty() && image.impl()->image.has_alpha(); }

std::vector<uint8_t> IKRgbaFromBytes(const std::vector<uint8_t>& bytes, int& width, int& height) {
  std::vector<uint8_t> rgba;
  width = height = 0;
  if (bytes.empty()) return rgba;
  GuardedBool([&] {
    VImage img = VImage::new_from_buffer(bytes.data(), bytes.size(), "").colourspace(VIPS_INTERPRETATION_sRGB);
    if (!img.has_alpha()) img = img.bandjoin_const({255});
    img = img.cast(VIPS_FORMAT_UCHAR).copy_memory();
    size_t size = 0;
    const auto* data = static_cast<const uint8_t*>(img.write_to_memory(&size));
    rgba.assign(data, data + size);
    g_free(const_cast<uint8_t*>(data));
    width = img.width(), height = img.height();
    return true;
  });
  return rgba;
}

IKImage IKOnWhite(const IKImage& image) {
  if (!IKHasAlpha(image)) return IKShare(image);
  return Guarded([&] {
    return Wrap(image.impl()->image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}))
                    .cast(VIPS_FORMAT_UCHAR)
                    .copy_memory());
  });
}

}  // namespace kav
