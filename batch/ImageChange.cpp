/*
 * Resizes one picture file and writes it back in the format its contents show, and holds the rules
 * for the target size. Convert checks the source, has FittedSize work out the new size, decodes,
 * and touches the output last; each way out is an Outcome, which Describe turns into text for a
 * message. SetSize and SetQuality belong before Convert, which reads both values from the object.
 * NormaliseSize stands apart and turns typed text into a size within range.
 */
#include "batch/ImageChange.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "common/ImageKit7.h"
#include "common/Rounding.h"
#include "common/TextCodec.h"

namespace kav {

// The side that is fitted gets exactly `size`, and the other follows from the proportions. An
// equal size is not an enlargement, so with skipEnlarging a 1000 wide picture at size 1000 still
// gets a result.
std::optional<TNewSize> FittedSize(int width, int height, int size, bool fitWidth, bool skipEnlarging) {
  if (width <= 0 || height <= 0 || size <= 0) return std::nullopt;
  if (fitWidth) {
    if (skipEnlarging && size > width) return std::nullopt;
    // 4000 × 3000 at width 1000 gives 1000 * 3000 / 4000 = 750. The cast comes first, so that the
    // product is not taken in int, where it could overflow.
    return TNewSize{size, RoundHalfEven(static_cast<long double>(size) * height / width)};
  }
  if (skipEnlarging && size > height) return std::nullopt;
  return TNewSize{RoundHalfEven(static_cast<long double>(size) / height * width), size};
}

TImageChange::Outcome TImageChange::Convert(const std::filesystem::path& source, const std::filesystem::path& output,
                                            bool fitWidth, bool skipEnlarging, bool overwrite) {
  std::error_code ec;
  // Only plain files: a pipe or a device would be waited on, not converted.
  if (!std::filesystem::is_regular_file(source, ec)) return Outcome::Missing;
  ImageFileInfo info;
  if (!IKFileType(source, info)) return Outcome::NotAnImage;
  // Upright, as the photo is seen and as the thumbnail path turns it.
  const auto size = FittedSize(info.UprightWidth(), info.UprightHeight(), size_, fitWidth, skipEnlarging);
  if (!size) return Outcome::Skipped;
  const int format = info.format;
  if (format != FormatBmp && format != FormatJpeg && format != FormatGif87 && format != FormatGif89 &&
      format != FormatTiff && format != FormatPng && format != FormatWebp)
    return Outcome::Unsupported;
  // In its own format; the camera's data goes with the picture, its orientation now upright.
  auto save = [this, format](const std::filesystem::path& p, const IKImage& i) {
    constexpr IKMetadata keep = IKMetadata::KeepUpright;
    switch (format) {
      case FormatBmp: return IKBmpFileSave(p, i);
      case FormatJpeg: return IKJpegFileSave(p, i, quality_, keep);
      case FormatTiff: return IKTiffFileSave(p, i, keep);
      case FormatPng: return IKPngFileSave(p, i, keep);
      case FormatWebp: return IKWebpFileSave(p, i, quality_, keep);
      // Reached by the two GIF codes alone, as the test above has let no other format through.
      default: return IKGifFileSave(p, i);
    }
  };
  // Decoded completely before anything is written, so that an output that
  // replaces its own source reads no half-written file; the savers write a
  // temporary file and rename it.
  const IKImage resized = IKFileResized(source, size->width, size->height);
  if (resized.Empty()) return Outcome::NotAnImage;
  // Tested after decoding, so a source that cannot be decoded is reported as NotAnImage even when
  // the output name is taken.
  if (!overwrite && std::filesystem::exists(output, ec)) return Outcome::Exists;
  if (!save(output, resized)) return Outcome::Failed;
  // Set on success alone: after any other outcome OutputPath still gives the path of the last file
  // written.
  outputPath_ = output;
  return Outcome::Written;
}

const char* TImageChange::Describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::Written: return "written";
    case Outcome::Missing: return "no such file";
    case Outcome::NotAnImage: return "not a picture that can be read";
    case Outcome::Skipped: return "smaller than the size: not enlarged";
    case Outcome::Exists: return "the output file exists";
    case Outcome::Unsupported: return "format not supported";
    case Outcome::Failed: return "cannot write the output file";
    case Outcome::SameName: return "an earlier file of the same name goes to the same output";
    case Outcome::IsSource: return "the output would replace the photo itself (--replace-originals allows it)";
  }
  return "failed";
}

int NormaliseSize(const std::string& typed) {
  const std::string t = FoldFullWidthDigits(typed);
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty()) return false;
    long long v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // More digits than a long long holds is still a number, just a huge one, and counts as the
    // upper limit.
    if (r.ec == std::errc::result_out_of_range) {
      out = 4000;
      return true;
    }
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    // Brought into int range before the cast. The bounds lie far outside 10 to 4000, so the last
    // clamp gives the same answer as for the full number.
    out = static_cast<int>(std::clamp<long long>(v, -1'000'000, 1'000'000));
    return true;
  };
  if (t.empty() || t[0] == '0' || t == "-" || t == "+" || t == ".") return 10;
  int value = 0;
  bool ok = true;
  const size_t special = t.find_first_of("-+.");
  if (special == std::string::npos) {
    ok = number(t, value);
  } else if (t[0] == '-') {
    const std::string rest = t.substr(1);
    // from_chars reads a minus sign itself, so without this test "--700" would become -700 and
    // then be negated to 700. A second minus gives 0, which ends as 10.
    ok = rest.find('-') != std::string::npos ? (value = 0, true) : number(rest, value);
    value = -value;
  } else if (t[0] == '+') {
    // from_chars takes no plus sign, so it is cut off first: "+700" is read as 700.
    const std::string rest = t.substr(1);
    ok = rest.find('+') != std::string::npos ? (value = 0, true) : number(rest, value);
  } else if (t[0] == '.') {
    value = 0;
  } else {
    // The digits before the first sign or point count: "12+3" gives 12, and so does "12.9".
    ok = number(std::string_view(t).substr(0, special), value);
  }
  if (!ok) return 10;
  return std::clamp(value, 10, 4000);
}

}  // namespace kav
