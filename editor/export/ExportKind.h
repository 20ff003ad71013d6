#pragma once
// What an export makes, and the one table of rules every face of the program
// (window, command line) applies to it. A new output is one kind here, one row
// in the table and one writer (ExportWriters).
#include <cstdint>
#include <optional>
#include <string_view>

namespace kav {

enum class TExportKind { PcMovie, MobileMovie, PageSet, HtmlPreview, AnimatedWebp, AnimatedGif, Video };

// A data file holds at most this many frames, each side at most MaxSide pixels.
inline constexpr int MaxExportPhotos = 1000;
inline constexpr int32_t MaxFrameSide = 2500;
// An animated picture or a video is made of its frames kept whole: at most this many pixels in all of them.
inline constexpr int64_t MaxAnimationPixels = int64_t{256} << 20;

struct TExportRules {
  TExportKind kind;
  std::string_view name;     // the command line's word for it
  std::string_view label;    // the window's name for what is written
  int32_t minWidth;          // the frame widths a user may choose
  int32_t maxWidth;
  int32_t fixedWidth;        // frames are always this wide; 0 when the user chooses
  int maxPhotos;
  int64_t sizeBudget;        // the largest file every target device shows; 0 for no limit
  bool targetIsFolder;       // the target is a folder the output is written into

  bool AsksWidth() const { return fixedWidth == 0; }
  bool WidthAllowed(int32_t width) const { return width >= minWidth && width <= maxWidth; }
};

const TExportRules& RulesOf(TExportKind kind);
std::optional<TExportKind> ExportKindNamed(std::string_view name);

}  // namespace kav
