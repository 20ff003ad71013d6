/*
 * Builds a one-frame movie in memory and returns its bytes. Polygons gather in a shape builder,
 * whose Tag turns them into one shape definition under a character id. The definitions go into the
 * file before the placements that use their ids, and a closing show-frame tag displays the lot.
 * The turntable's spot is a sprite around a placeholder shape, placed under an instance name.
 * Style numbers belong to the builder that handed them out and mean nothing in another.
 */
#include "tools/MobileTemplate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/SwfRecords.h"

namespace kav {

namespace {

// Movie coordinates are twentieths of a pixel, so pixel 8 is stored as 160.
constexpr int Twips = 20;

struct TRgb {
  uint8_t r, g, b;
};

// The first point isn't repeated at the end, since Tag adds the closing edge. At least one point
// is required, because Tag starts from the front one.
struct TPolygon {
  int fill = 0;  // 1-based style index, 0 for none
  int line = 0;
  std::vector<std::pair<int32_t, int32_t>> points;  // twips, closed implicitly
};

// A DefineShape of solid-filled, optionally outlined polygons.
class TShapeBuilder {
 public:
  // The size after the push is the new style's number, so the first is 1 and 0 stays free for
  // none.
  int AddFill(TRgb c) {
    fills_.push_back(c);
    return static_cast<int>(fills_.size());
  }
  int AddLine(uint16_t widthTwips, TRgb c) {
    lines_.emplace_back(widthTwips, c);
    return static_cast<int>(lines_.size());
  }
  void Add(TPolygon p) { polygons_.push_back(std::move(p)); }
  // Takes whole pixels, unlike Add, whose points are already in twips.
  void AddRect(int fill, int line, int x, int y, int w, int h) {
    Add({fill, line, {{x * Twips, y * Twips}, {(x + w) * Twips, y * Twips}, {(x + w) * Twips, (y + h) * Twips},
                      {x * Twips, (y + h) * Twips}}});
  }

  SwfTag Tag(uint16_t id) const {
    SwfDefineShape shape;
    shape.code = SwfDefineShape1;
    shape.shapeId = id;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The first point sets the box outright. Starting from zeros instead would stretch the bounds
    // of a shape away from the origin back to it.
    bool first = true;
    for (const auto& p : polygons_)
      for (auto [x, y] : p.points) {
        x0 = first ? x : std::min(x0, x), x1 = first ? x : std::max(x1, x);
        y0 = first ? y : std::min(y0, y), y1 = first ? y : std::max(y1, y);
        first = false;
      }
    shape.bounds = SwfRect::Of(x0, y0, x1, y1);
    for (TRgb c : fills_) shape.fills.push_back({SwfFillStyle::Solid, {c.r, c.g, c.b, 255}, 0, {}});
    for (const auto& [w, c] : lines_) shape.lines.push_back({w, {c.r, c.g, c.b, 255}});
    for (const auto& p : polygons_) {
      // Each polygon: a move to its first point with its fill and line, then its edges around.
      auto [penX, penY] = p.points.front();
      SwfShapeRecord start = SwfShapeRecord::Move(penX, penY);
      // Styles are set on the move alone and stay in force for the edges that follow.
      start.fill1 = static_cast<uint32_t>(p.fill);
      start.line = static_cast<uint32_t>(p.line);
      shape.records.push_back(start);
      // Running up to size() and wrapping with the modulo gives the closing edge: four points make
      // four lines, the last back to point 0. Lines are stored as offsets, so the pen must follow
      // each one.
      for (size_t i = 1; i <= p.points.size(); ++i) {
        const auto [x, y] = p.points[i % p.points.size()];
        shape.records.push_back(SwfShapeRecord::Line(x - penX, y - penY));
        penX = x, penY = y;
      }
    }
    return shape.Tag();
  }

 private:
  std::vector<TRgb> fills_;
  std::vector<std::pair<uint16_t, TRgb>> lines_;
  std::vector<TPolygon> polygons_;
};

SwfTag Place(uint16_t depth, uint16_t id, int x, int y, const std::string& name = {}) {
  SwfPlaceObject2 record;
  record.depth = depth;
  record.characterId = id;
  record.flags = SwfPlaceObject2::HasCharacter | SwfPlaceObject2::HasMatrix;
  record.matrix.translateX = x * Twips;
  record.matrix.translateY = y * Twips;
  record.name = name;
  // The flag says whether the record carries a name, so it's set only for a non-empty one.
  if (!name.empty()) record.flags |= SwfPlaceObject2::HasName;
  return record.Tag();
}

// A ring of points around (cx, cy), in twips.
std::vector<std::pair<int32_t, int32_t>> Ellipse(double cx, double cy, double rx, double ry, int steps, double from,
                                                 double to) {
  std::vector<std::pair<int32_t, int32_t>> pts;
  // Both ends are included, so 24 steps give 25 points.
  for (int i = 0; i <= steps; ++i) {
    // Rounding comes after scaling to twips, which keeps fractions of a pixel: the title ring
    // starts at x = 24 + 13 cos 0.25, about 36.6 pixels, stored as 732.
    const double a = from + (to - from) * i / steps;
    pts.emplace_back(static_cast<int32_t>(std::lround((cx + rx * std::cos(a)) * Twips)),
                     static_cast<int32_t>(std::lround((cy + ry * std::sin(a)) * Twips)));
  }
  return pts;
}

}  // namespace

std::vector<uint8_t> MakeMobileTemplate() {
  const TRgb paper{0xF4, 0xF1, 0xEA}, band{0x2B, 0x3A, 0x55}, accent{0xE0, 0x7A, 0x2F}, stage{0x10, 0x12, 0x16},
      edge{0x8A, 0x93, 0xA3};
  constexpr int W = MobileTemplateWidth, H = MobileTemplateHeight;
  constexpr TMobileArea A = MobileTurntableArea;

  // 1: the screen: paper, title band with an accent line, a footer band.
  TShapeBuilder screen;
  const int fPaper = screen.AddFill(paper), fBand = screen.AddFill(band), fAccent = screen.AddFill(accent);
  // Later rectangles cover earlier ones, so the paper goes first. The header ends at row 43 and
  // the footer starts at 286, leaving room for the turntable area at rows 52 to 276.
  screen.AddRect(fPaper, 0, 0, 0, W, H);
  screen.AddRect(fBand, 0, 0, 0, W, 40);
  screen.AddRect(fAccent, 0, 0, 40, W, 3);
  screen.AddRect(fBand, 0, 0, H - 34, W, 34);

  // 2: the placeholder the turntable replaces: a dark stage with a thin edge.
  TShapeBuilder holder;
  // Drawn from 0, 0 because the sprite's placement moves it to the area's corner. The two calls
  // may run in either order, as they number separate lists.
  holder.AddRect(holder.AddFill(stage), holder.AddLine(Twips, edge), 0, 0, A.width, A.height);

  // 4: marks: a turntable sign in the title band, turn arrows in the footer.
  TShapeBuilder marks;
  const int fLight = marks.AddFill(paper), fMark = marks.AddFill(accent);
  const int lLight = marks.AddLine(2 * Twips, paper);
  TPolygon ring{0, lLight, Ellipse(24, 20, 13, 6, 24, 0.25, 2 * std::numbers::pi - 0.25)};
  marks.Add(ring);
  marks.Add({fLight, 0, {{35 * Twips, 18 * Twips}, {41 * Twips, 23 * Twips}, {34 * Twips, 25 * Twips}}});
  marks.Add({fMark, 0, {{22 * Twips, 8 * Twips}, {26 * Twips, 8 * Twips}, {26 * Twips, 20 * Twips},
                        {22 * Twips, 20 * Twips}}});
  // The middle of the 34-pixel footer, 303. The two arrows mirror each other about x = 120, the
  // middle of the screen.
  const int footY = H - 17;
  marks.Add({fMark, 0, {{96 * Twips, footY * Twips}, {108 * Twips, (footY - 8) * Twips},
                        {108 * Twips, (footY + 8) * Twips}}});
  marks.Add({fMark, 0, {{144 * Twips, footY * Twips}, {132 * Twips, (footY - 8) * Twips},
                        {132 * Twips, (footY + 8) * Twips}}});
  for (int i = 0; i < 3; ++i) marks.AddRect(fLight, 0, 48 + 8 * i, 17, 4, 4);

  SwfFile file;
  file.version = 4;
  file.frameSize.xMax = W * Twips;
  file.frameSize.yMax = H * Twips;
  // The rate is 8.8 fixed point, so 12 frames a second is stored as 3072.
  file.frameRate = 12 << 8;
  file.frameCount = 1;
  file.tags.push_back(SwfSetBackground{{band.r, band.g, band.b, 255}}.Tag());
  file.tags.push_back(screen.Tag(1));
  file.tags.push_back(holder.Tag(2));
  // 3: the instance the turntable goes into: a sprite showing the placeholder.
  file.tags.push_back(SwfSprite{3, 1, {Place(1, 2, 0, 0), SwfTag::Of(SwfShowFrame)}}.Tag());
  file.tags.push_back(marks.Tag(4));
  file.tags.push_back(Place(1, 1, 0, 0));
  // Depth decides what covers what: the turntable lies over the screen and under the marks. The
  // name is how the instance is found, so it must stay the shared constant.
  file.tags.push_back(Place(2, 3, A.x, A.y, MobileInstanceName));
  file.tags.push_back(Place(3, 4, 0, 0));
  file.tags.push_back(SwfTag::Of(SwfShowFrame));
  return file.Bytes();
}

}  // namespace kav
