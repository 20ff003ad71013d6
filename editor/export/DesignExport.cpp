/*
 * Works with installed page designs as plain files and plain text: it lists and selects them,
 * copies one into an output folder and rewrites its HTML on the way. FindDesign turns two names
 * into a folder, and CopyDesign reads that folder's files whole and passes the .html ones through
 * WithViewerElement before writing them. EmbedSnippet goes the other way and cuts the viewer
 * element out of a page, with whatever shape and poster were put there before. Markup is found by
 * text search with TagEnd marking where a tag stops, not by an HTML parser. Both poster functions
 * scale through PosterImage. Nothing is kept between calls.
 */
#include "editor/export/DesignExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/AtomicFile.h"
#include "common/ImageKit7.h"
#include "common/TextCodec.h"
#include "common/appUtil.h"

namespace kav {

namespace fs = std::filesystem;

// A path that does not exist matches nothing, not even itself.
bool IsSameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

bool IsInsideFolder(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  // Compared by identity, link by link up the tree, so no spelling escapes it.
  for (fs::path at = fs::absolute(path, ec); !ec && !at.empty(); at = at.parent_path()) {
    // IsSameFolder has its own error code, so a level that does not exist yet just fails to match
    // and the climb goes on to its existing parents.
    if (IsSameFolder(at, folder)) return true;
    // The root is its own parent: without this the loop would never end.
    if (at == at.parent_path()) break;
  }
  return false;
}

bool CopyPreviewPages(const fs::path& source, const fs::path& output, std::string& error) {
  for (const char* name : {"tmp.html", "kavzoom.js"}) {
    std::string text;
    if (!ReadWholeFile(source / name, text, error) || !WriteFileAtomic(output / name, text, error)) {
      // The right side is built first, so the reason already in `error` is carried into the new
      // text.
      error = "プレビュー用のページが見つかりません。\n" + (source / name).string() + " (" + error + ")";
      return false;
    }
  }
  return true;
}

std::vector<std::string> ListThemes(const fs::path& templateDir) {
  std::vector<std::string> themes = ListSubfolders(templateDir);
  std::erase(themes, std::string("preview"));
  return themes;
}

std::vector<std::string> ListDesigns(const fs::path& themeFolder) { return ListSubfolders(themeFolder); }

namespace {

// Where the tag whose attributes run from `at` ends: its '>', outside any quoted value.
size_t TagEnd(const std::string& page, size_t at) {
  // Holds the quote character that opened the current value, or 0 outside one. In title="it's >
  // 1"> the apostrophe and the first '>' are passed over, and the last '>' is returned.
  char quote = 0;
  for (; at < page.size(); ++at) {
    const char c = page[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string WithViewerElement(std::string_view page, const TViewerElement& element) {
  std::string out(page);
  const bool shaped = element.width > 0 && element.height > 0;
  // A poster alone changes nothing, since it is placed only with a known shape.
  if (!shaped && element.help && element.src.empty()) return out;
  if (!element.src.empty()) {
    // The head asks for what the viewer reads first: the description, and the first picture beside it.
    const std::string dataFile = "<link rel=\"preload\" href=\"kavdata.swf\" as=\"fetch\" crossorigin>";
    // Matched letter for letter: a page that spells this link differently keeps its head as it is.
    const size_t at = out.find(dataFile);
    if (at != std::string::npos) {
      std::string preload = "<link rel=\"preload\" href=\"" + element.src + "\" as=\"fetch\" crossorigin>";
      if (!element.firstFrame.empty())
        preload += "\n<link rel=\"preload\" href=\"" + element.firstFrame + "\" as=\"fetch\" crossorigin>";
      out.replace(at, dataFile.size(), preload);
    }
  }
  constexpr std::string_view mark = "data-kavzoom";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    const size_t after = at + mark.size();
    if (after < out.size() && out[after] != ' ' && out[after] != '>') continue;  // data-kavzoom-something
    std::string attributes;
    if (shaped) {
      char ratio[32];
      // Frames of 800 by 600 give --kz-aspect: 800 / 600 and --kz-ratio: 1.3333.
      std::snprintf(ratio, sizeof ratio, "%.4f", static_cast<double>(element.width) / element.height);
      attributes += " style=\"--kz-aspect: " + std::to_string(element.width) + " / " + std::to_string(element.height) +
                    "; --kz-ratio: " + ratio + "\"";
    }
    if (!element.help) attributes += " data-help=\"false\"";
    // Inserted directly behind the mark, so `after` still points into the same tag for the
    // searches below.
    out.insert(after, attributes);
    if (!element.src.empty()) {
      // The page reads the picture frames' description in place of the data file.
      const size_t end = TagEnd(out, after);
      // The hit must lie before the tag's end, or it would belong to a later element.
      const size_t src = out.find(" data-src=\"", after);
      if (src != std::string::npos && src < end) {
        // 11 is the length of the searched text, up to and including its opening quote.
        const size_t value = src + 11, close = out.find('"', value);
        if (close != std::string::npos) out.replace(value, close - value, element.src);
      }
    }
    // Looked up afresh, because replacing the address may have moved the tag's end.
    const size_t open = TagEnd(out, after);
    // Styled in place: the page shows it before any style sheet or script has come.
    if (shaped && !element.poster.empty() && open != std::string::npos)
      out.insert(open + 1, "<img class=\"kz-poster\" src=\"" + element.poster +
                               "\" alt=\"\" style=\"display: block; width: 100%; height: 100%; object-fit: contain\">");
    break;
  }
  return out;
}

std::string EmbedSnippet(std::string_view page) {
  constexpr std::string_view mark = "data-kavzoom";
  for (size_t at = page.find(mark); at != std::string_view::npos; at = page.find(mark, at + 1)) {
    const size_t after = at + mark.size();
    if (after < page.size() && page[after] != ' ' && page[after] != '>') continue;  // data-kavzoom-something
    const size_t start = page.rfind('<', at);
    if (start == std::string_view::npos) return {};
    const size_t space = page.find_first_of(" >", start);
    const std::string_view name = page.substr(start + 1, space - start - 1);
    // The element's end: its own closing tag, past any of the same name inside it.
    const std::string open = "<" + std::string(name), close = "</" + std::string(name) + ">";
    size_t depth = 0, end = start;
    for (size_t p = start;;) {
      // Starting at p + 1 steps over the tag just handled, so the element's own opening is not
      // counted as nested.
      const size_t nextOpen = page.find(open, p + 1), nextClose = page.find(close, p + 1);
      if (nextClose == std::string_view::npos) return {};
      // With no further opening tag nextOpen is npos, the largest value, so the closing branch is
      // taken. For a div holding one div, depth goes to 1 at the inner opening and back to 0 at
      // the first closing tag; the second closing tag ends the element.
      if (nextOpen < nextClose) {
        ++depth;
        p = nextOpen;
      } else if (depth > 0) {
        --depth;
        p = nextClose;
      } else {
        end = nextClose + close.size();
        break;
      }
    }
    std::string element(page.substr(start, end - start));
    // The design's class means nothing on another page.
    const size_t cls = element.find(" class=\"");
    // From 1, past the '<'. A class found beyond this end is a child's and stays.
    const size_t tagEnd = TagEnd(element, 1);
    if (cls != std::string::npos && cls < tagEnd) {
      const size_t closeQuote = element.find('"', cls + 8);
      if (closeQuote != std::string::npos) element.erase(cls, closeQuote + 1 - cls);
    }
    // Sized by itself, as the design's style sized it: as wide as its place, as high as the frames' shape.
    const size_t style = element.find(" style=\"");
    // The tag's end is searched again, since erasing the class may have shortened the tag.
    if (style != std::string::npos && style < TagEnd(element, 1))
      element.insert(style + 8, "width: 100%; aspect-ratio: var(--kz-aspect, 4 / 3); ");
    else
      element.insert(1 + name.size(), " style=\"width: 100%; aspect-ratio: 4 / 3\"");
    return "<!-- Kavelin: the turntable for a page of your own. Put kavzoom.js, kavdata.swf and kavposter.jpg\n"
           "     beside the page (or change their addresses below), then paste these lines where it goes.\n"
           "     Several turntables may share one page; each loads as it comes near the window. -->\n" +
           element + "\n<script src=\"kavzoom.js\" defer></script>\n";
  }
  return {};
}

namespace {

// The first frame at the poster's size; empty when the frames' size is unknown.
IKImage PosterImage(const IKImage& frame, const TViewerElement& shape) {
  if (shape.width <= 0 || shape.height <= 0) return {};
  // Never enlarged: frames 1200 by 800 give 640 by 427, frames 500 wide stay 500.
  const int width = std::min(shape.width, kPosterWidth);
  // Worked out in double, so height times width cannot overflow an int; a very flat shape still
  // gets one row.
  const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(shape.height) * width / shape.width)));
  return IKResize(frame, width, height);
}

}  // namespace

std::string InlinePoster(const IKImage& frame, const TViewerElement& shape, IKFrameFormat format) {
  const IKImage poster = PosterImage(frame, shape);
  if (poster.Empty()) return {};
  const IKFrameQuality quality = IKMatchingQuality(poster, format, kPosterQuality);
  const std::vector<uint8_t> bytes = IKFrameBytes(poster, format, quality);
  // The limit counts the encoded bytes before Base64, which adds a third: 8192 bytes become about
  // 10900 characters in the page.
  if (bytes.empty() || bytes.size() > kInlinePosterBytes) return {};
  const char* type = format == IKFrameFormat::Avif ? "image/avif" : format == IKFrameFormat::Webp ? "image/webp" : "image/jpeg";
  return std::string("data:") + type + ";base64," +
         Base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WritePoster(const IKImage& frame, const TViewerElement& shape, const fs::path& target, std::string& error) {
  if (shape.width <= 0 || shape.height <= 0) {
    error = "the frames' size is unknown";
    return false;
  }
  // The saver writes beside and renames: no half picture under the page's name.
  // A JPEG has no alpha: a transparent backdrop's poster is laid on white.
  const IKImage poster = IKOnWhite(PosterImage(frame, shape));
  // The empty test comes first, so the saver is never handed an empty picture.
  if (poster.Empty() || !IKJpegFileSave(target, poster, kPosterQuality)) {
    error = (poster.Empty() ? std::string("the first frame") : target.string()) + ": " + IKLastError();
    return false;
  }
  return true;
}

bool CopyDesign(const fs::path& design, const fs::path& output, bool useHelp, std::string& error,
                const TViewerElement& shape) {
  std::error_code ec;
  // Tested before anything is written: copying a design onto itself would put one export's shape
  // and poster into the installed pages.
  if (IsSameFolder(design, output)) {
    error = "the output folder is the design's own folder";
    return false;
  }
  if (!fs::is_directory(output, ec)) {
    error = output.string() + ": no such folder";
    return false;
  }
  for (const std::string& name : ListFiles(design)) {
    if (name == "prev.jpg" || name == "prev.html") continue;
    const fs::path from = design / name, to = output / name;
    if (!fs::is_regular_file(from, ec)) continue;  // a pipe or a socket is no page file
    std::string text;
    // The first failure ends the copy; files already written stay in the output folder.
    if (!ReadWholeFile(from, text, error)) return false;
    if (name.ends_with(".html")) {
      TViewerElement element = shape;
      // `useHelp` overrides whatever `shape.help` says.
      element.help = useHelp;
      text = WithViewerElement(text, element);
    }
    // Written beside and renamed: an older same-named file is replaced whole.
    if (!WriteFileAtomic(to, text, error)) return false;
  }
  return true;
}

// Names are compared exactly with the folder listings before a path is built from them, so
// `preview`, which ListThemes drops, is refused as a theme.
bool FindDesign(const fs::path& templateDir, const std::string& theme, const std::string& design, fs::path& folder,
                std::string& error) {
  const auto themes = ListThemes(templateDir);
  if (std::find(themes.begin(), themes.end(), theme) == themes.end()) {
    error = "no theme named '" + theme + "'";
    return false;
  }
  const auto designs = ListDesigns(templateDir / theme);
  if (std::find(designs.begin(), designs.end(), design) == designs.end()) {
    error = "theme '" + theme + "' has no design named '" + design + "'";
    return false;
  }
  // Set before the last check, so `folder` is already changed when a missing prev.jpg makes this
  // return false.
  folder = templateDir / theme / design;
  std::error_code ec;
  if (!fs::is_regular_file(folder / "prev.jpg", ec)) {
    error = "design '" + design + "' is not installed properly (no prev.jpg)";
    return false;
  }
  return true;
}

}  // namespace kav
