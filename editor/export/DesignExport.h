#pragma once
// The installed page designs and the copy of one into an output folder. The
// template folder holds `preview/` and one folder per theme; a theme holds one
// folder per design, each with `prev.jpg` (its tile), `prev.html` (its live
// look) and the page set itself (`kavzoom.html`, `kavzoom.js`, ...).
#include <filesystem>

#include "common/ImageKit7.h"
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// Theme names: the template folder's plain subfolders except `preview` (exact case).
std::vector<std::string> ListThemes(const std::filesystem::path& templateDir);
std::vector<std::string> ListDesigns(const std::filesystem::path& themeFolder);

// True when both name the same existing folder, however spelled.
bool IsSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `path` is `folder` or lies anywhere below it.
bool IsInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

// The HTML preview's page and viewer, copied from the program's preview pages.
bool CopyPreviewPages(const std::filesystem::path& source, const std::filesystem::path& output, std::string& error);

// What the page tells its turntable's element: the frames' size in pixels, for
// the box to take their shape; the file beside the page that shows the first
// frame until the viewer draws it; whether the viewer shows its hint.
struct TViewerElement {
  int width = 0, height = 0;
  std::string poster;
  bool help = true;
  std::string src{};         // what the viewer reads, when not the design's data file
  std::string firstFrame{};  // with `src`: the first picture file, which the page asks for at once
};

// The first frame as a small picture the page shows by itself: no wider than
// this, at a quality that keeps it a few tens of kilobytes.
inline constexpr int kPosterWidth = 640;
inline constexpr int kPosterQuality = 80;
inline constexpr const char* kPosterFile = "kavposter.jpg";
// A poster this small travels inside the page itself: a connection's first
// round trip carries about 14 KB (ten packets), page and poster together.
inline constexpr size_t kInlinePosterBytes = 8 * 1024;
// A page set's picture frames are described in this file beside them, which
// the viewer reads in place of the data file; its first line names the format.
inline constexpr const char* kFramesFile = "kavframes.txt";
inline constexpr const char* kFramesFormat = "kavelin-frames 1";
// The lines a page of the user's own needs to show the page set's turntable.
inline constexpr const char* kEmbedFile = "embed.html";

// The page with its turntable's element (the first one marked data-kavzoom)
// shaped like the frames (the --kz-aspect and --kz-ratio the layouts size
// their box by), so the box is right before the data file arrives, holding
// the poster as its first child, and with data-help="false" when the hint is
// off; no shape and no poster when the frames' size is unknown.
std::string WithViewerElement(std::string_view page, const TViewerElement& shape);

// The snippet for a page of the user's own: the page's viewer element (its
// data- settings, its shape and poster; not the design's own class, whose style
// stays with the design) and the script tag. Empty for a page without one.
std::string EmbedSnippet(std::string_view page);

// Writes the poster of the first frame's pixels (`shape` is the frames' size)
// to `target`, whole or not at all.
bool WritePoster(const IKImage& frame, const TViewerElement& shape, const std::filesystem::path& target,
                 std::string& error);
// The poster as a data: address in the frames' own format, at the quality that
// keeps it as like the first frame as the JPEG poster is; empty when it is
// larger than kInlinePosterBytes (the page then names the poster's file).
std::string InlinePoster(const IKImage& frame, const TViewerElement& shape, IKFrameFormat format);

// Copies every file of the design except prev.jpg and prev.html into `output`,
// replacing same-named files and leaving others; the pages' turntable element
// is given `shape` and `useHelp` as above. Refuses an output folder that is
// the design's own folder. False with `error` naming the first file that could
// not be copied.
bool CopyDesign(const std::filesystem::path& design, const std::filesystem::path& output, bool useHelp,
                std::string& error, const TViewerElement& shape = {});

// The design a theme and design name select, with the reason when there is none
// (no such theme or design, or no prev.jpg).
bool FindDesign(const std::filesystem::path& templateDir, const std::string& theme, const std::string& design,
                std::filesystem::path& folder, std::string& error);

}  // namespace kav
