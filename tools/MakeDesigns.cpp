// Writes the installed page designs from the sources in web/: for each line of
// designs.txt a design folder with its page, stylesheet (the layout's, under
// the design's colours), viewer script (with its colours), live preview page
// and tile picture; the sample data file the previews show; and the HTML
// preview's page set. Tiles are drawn from a rendered sample turntable.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/ImageKit7.h"
#include "common/appUtil.h"
#include "editor/export/SwfList.h"
#include "tools/SampleRender.h"

namespace fs = std::filesystem;
using namespace kav;

namespace {

// RenderView turns the object by a 36th of a circle per view, so 36 views make one full turn.
// DrawTile reads index 4, so it needs at least five.
constexpr int SampleWidth = 320, SampleHeight = 240, SampleViews = 36;
constexpr int TileWidth = 200, TileHeight = 140;

// Starts as black, which is what a colour stays when ParseColour refuses its text.
struct TRgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The fields stand in the order of a line in designs.txt. theme and design name the output folder,
// layout picks both the source folder and the tile drawing, and the rest are colours.
struct TDesignLine {
  std::string theme, design, layout, themeColour, background, ink, panel;
};

// Reads # and six characters as hex, and leaves c alone on failure. #2f6fb0 becomes 0x2f6fb0,
// whose bytes from the top are red 47, green 111 and blue 176; the casts drop the higher bits.
bool ParseColour(const std::string& text, TRgb& c) {
  if (text.size() != 7 || text[0] != '#') return false;
  try {
    const unsigned long v = std::stoul(text.substr(1), nullptr, 16);
    c = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
  } catch (...) {
    return false;
  }
}

void FillRect(Bitmap24& b, int x, int y, int w, int h, TRgb c) {
  // Clipping to the bitmap keeps the writes inside it: x -5 with w 10 fills columns 0 to 4.
  for (int yy = std::max(0, y); yy < std::min(b.Height(), y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(b.Width(), x + w); ++xx) {
      uint8_t* p = b.Row(yy) + xx * 3;
      // Pixels are stored blue first.
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
}

void Paste(Bitmap24& tile, const IKImage& frame, int x, int y, int w, int h) {
  IKImageOut(tile, frame, {x, y, x + w, y + h});
}

// A small picture of the layout, with real frames of the sample turntable in it.
Bitmap24 DrawTile(const TDesignLine& d, const std::vector<IKImage>& frames) {
  TRgb theme, bg, ink, panel;
  ParseColour(d.themeColour, theme), ParseColour(d.background, bg), ParseColour(d.ink, ink),
      ParseColour(d.panel, panel);
  Bitmap24 tile(TileWidth, TileHeight);
  FillRect(tile, 0, 0, TileWidth, TileHeight, panel);
  // View 4 is turned 40 degrees, four steps of 10.
  const IKImage& front = frames[4];
  if (d.layout == "card") {
    FillRect(tile, 40, 8, 120, 124, bg);
    // 120 x 90 keeps the 4 to 3 shape of the 320 x 240 frame, and the accent starts right below
    // it, at 8 + 90 = 98.
    Paste(tile, front, 40, 8, 120, 90);
    FillRect(tile, 40, 98, 120, 3, theme);
    FillRect(tile, 48, 108, 70, 5, ink);
    FillRect(tile, 48, 118, 96, 3, ink);
  } else if (d.layout == "stage") {
    FillRect(tile, 0, 0, TileWidth, TileHeight, bg);
    FillRect(tile, 0, 0, TileWidth, 16, panel);
    FillRect(tile, 0, 16, TileWidth, 2, theme);
    Paste(tile, front, 27, 22, 146, 110);
  } else {
    FillRect(tile, 24, 8, 4, 10, theme);
    FillRect(tile, 32, 10, 60, 6, ink);
    Paste(tile, front, 24, 22, 152, 86);
    // Takes views 0, 7, 14, 21 and 28. At 31 pixels apart the strip runs from 24 to 148 + 28 =
    // 176, the right edge of the large picture above.
    for (int i = 0; i < 5; ++i) Paste(tile, frames[static_cast<size_t>(i * 7) % frames.size()], 24 + i * 31, 114, 28, 21);
  }
  return tile;
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  ReplaceAll(text, from, to);
  return text;
}

bool Read(const fs::path& p, std::string& text) {
  std::string error;
  if (ReadWholeFile(p, text, error)) return true;
  std::cerr << "kavelin-samples: " << error << "\n";
  return false;
}

bool Write(const fs::path& p, const std::string& text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::string error;
  if (WriteFileAtomic(p, text, error)) return true;
  std::cerr << "kavelin-samples: " << error << "\n";
  return false;
}

// The page with the design's colours on its turntable's element.
std::string PageFor(const std::string& page, const TDesignLine& d) {
  return Replace(page, "data-kavzoom ", "data-kavzoom data-theme-color=\"" + d.themeColour + "\" data-background=\"" +
                                            d.background + "\" ");
}

bool WriteSampleMovie(const fs::path& target, std::vector<IKImage>& frames) {
  const fs::path scratch = target.parent_path() / ".frames";
  std::error_code ec;
  fs::create_directories(scratch, ec);
  TSwfList list;
  for (int view = 0; view < SampleViews; ++view) {
    IKImage frame = IKDibFromBitmap(RenderView(0, view, SampleWidth, SampleHeight));
    const fs::path path = scratch / (std::to_string(view) + ".jpg");
    if (!IKJpegFileSave(path, frame, 80)) return false;
    list.Add(path.string());
    // Kept for the tiles; the move comes last because the frame has to be saved first.
    frames.push_back(std::move(frame));
  }
  list.SetWidth(SampleWidth);
  list.SetHeight(SampleHeight);
  // 36 frames at 12 a second make a turn of three seconds.
  list.SetFrameRate(12);
  std::string error;
  const bool ok = list.WritePcMovie(target, error);
  if (!ok) std::cerr << "kavelin-samples: " << error << "\n";
  // The list was given paths into scratch, so the folder goes only after the movie is written.
  fs::remove_all(scratch, ec);
  return ok;
}

// One module of the viewer as a part of the one file: its import lines go (the
// file shares one scope) and its exports are plain declarations. Each module
// may import only from those listed before it; anything else of the module
// syntax is refused, so the modules stay what a browser loads as they are.
bool AsPart(const std::string& name, const std::string& module, const std::vector<std::string>& before,
            std::string& part) {
  std::istringstream lines(module);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    const std::string_view code = at == std::string::npos ? std::string_view() : std::string_view(line).substr(at);
    if (code.starts_with("import ")) {
      const size_t from = code.find('"'), to = code.rfind('"');
      const std::string source = from < to ? std::string(code.substr(from + 1, to - from - 1)) : std::string();
      const bool listed = source.starts_with("./") &&
                          std::find(before.begin(), before.end(), source.substr(2)) != before.end();
      if (!listed || !code.ends_with(";")) {
        std::cerr << "kavelin-samples: " << name << ": an import from a module not listed before it: " << line << "\n";
        return false;
      }
      continue;
    }
    if (code.starts_with("export ")) {
      const std::string_view declared = code.substr(7);
      if (!declared.starts_with("function ") && !declared.starts_with("var ")) {
        std::cerr << "kavelin-samples: " << name << ": only functions and variables are exported: " << line << "\n";
        return false;
      }
      line.erase(at, 7);
    }
    part += line;
    part += '\n';
  }
  return true;
}

// The viewer script: its modules in the order parts.txt lists, in one scope,
// after the first module's opening comment.
bool ReadViewer(const fs::path& folder, std::string& viewer) {
  std::string list, body;
  if (!Read(folder / "parts.txt", list)) return false;
  std::istringstream names(list);
  std::vector<std::string> before;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || name[0] == '#') continue;
    std::string module;
    if (!Read(folder / name, module) || !AsPart(name, module, before, body)) return false;
    before.push_back(name);
  }
  std::string comment;
  if (body.starts_with("/*")) {
    const size_t end = body.find("*/");
    comment = body.substr(0, end + 2) + "\n";
    body.erase(0, end + 3);
  }
  viewer = comment + "(function () {\n  \"use strict\";\n" + body + "})();\n";
  return true;
}

}  // namespace

int MakeDesigns(const fs::path& web, const fs::path& program) {
  const fs::path templ = program / "template";
  std::vector<IKImage> frames;
  if (!WriteSampleMovie(templ / "preview" / "sample.swf", frames)) return 1;
  std::string viewer, defaultPage, previewPage, list;
  if (!ReadViewer(web / "viewer", viewer) || !Read(web / "preview" / "default.html", defaultPage) ||
      !Read(web / "kavzoom" / "tmp.html", previewPage) || !Read(web / "designs.txt", list))
    return 1;
  if (!Write(templ / "preview" / "default.html", defaultPage) || !Write(program / "kavzoom" / "tmp.html", previewPage) ||
      !Write(program / "kavzoom" / "kavzoom.js", viewer))
    return 1;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TDesignLine d;
    TRgb check;
    if (!(fields >> d.theme >> d.design >> d.layout >> d.themeColour >> d.background >> d.ink >> d.panel) ||
        !ParseColour(d.themeColour, check) || !ParseColour(d.background, check)) {
      std::cerr << "kavelin-samples: bad design line: " << line << "\n";
      return 1;
    }
    const fs::path layout = web / "layouts" / d.layout, out = templ / d.theme / d.design;
    std::string page, style;
    if (!Read(layout / "kavzoom.html", page) || !Read(layout / "style.css", style)) return 1;
    const std::string colours = ":root { --theme: " + d.themeColour + "; --bg: " + d.background +
                                "; --ink: " + d.ink + "; --panel: " + d.panel + "; }\n";
    // The live preview shows the sample turntable from the shared preview folder.
    page = PageFor(page, d);
    const std::string preview = Replace(Replace(page, "data-src=\"kavdata.swf\"", "data-src=\"../../preview/sample.swf\""),
                                        "href=\"kavdata.swf\"", "href=\"../../preview/sample.swf\"");
    if (!Write(out / "kavzoom.html", page) || !Write(out / "prev.html", preview) ||
        !Write(out / "style.css", colours + style) || !Write(out / "kavzoom.js", viewer))
      return 1;
    if (!IKJpegFileSave(out / "prev.jpg", IKDibFromBitmap(DrawTile(d, frames)), 90)) {
      std::cerr << "kavelin-samples: cannot write " << (out / "prev.jpg") << "\n";
      return 1;
    }
  }
  return 0;
}
