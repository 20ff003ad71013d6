/*
 * Builds a one-frame SWF movie in memory. TShapeBuilder gathers fills, lines and polygons and
 * turns them into a shape tag; Place puts a character on the stage and Simple wraps a ready body.
 * MakeMobileTemplate defines shapes 1, 2 and 4 and sprite 3, which holds shape 2, then places 1, 3
 * and 4 at rising depths. A definition has to come before its placement, because a player reads
 * tags in order.
 */
#include "tools/MobileTemplate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/SWFObjects.h"
#include "swf/SWFStreams.h"
#include "swf/SwfCombine.h"

namespace kav {

namespace {

// SWF measures in twips, 20 to a pixel.
constexpr int Twips = 20;

struct TRgb {
  uint8_t r, g, b;
};

struct TPolygon {
  int fill = 0;  // 1-based style index, 0 for none
  int line = 0;
  std::vector<std::pair<int32_t, int32_t>> points;  // twips, closed implicitly
};

// A DefineShape of solid-filled, optionally outlined polygons.
class TShapeBuilder {
 public:
  // Returns the size after adding, so the first fill is 1 and 0 stays free for no fill, as SWF
  // numbers its styles.
  int AddFill(TRgb c) {
    fills_.push_back(c);
    return static_cast<int>(fills_.size());
  }
  int AddLine(uint16_t widthTwips, TRgb c) {
    lines_.emplace_back(widthTwips, c);
    return static_cast<int>(lines_.size());
  }
  void Add(TPolygon p) { polygons_.push_back(std::move(p)); }
  void AddRect(int fill, int line, int x, int y, int w, int h) {
    Add({fill, line, {{x * Twips, y * Twips}, {(x + w) * Twips, y * Twips}, {(x + w) * Twips, (y + h) * Twips},
                      {x * Twips, (y + h) * Twips}}});
  }

  SwfTag Tag(uint16_t id) const {
    SwfTag tag;
    tag.code = 2;
    TBitsEngine be(tag.body);
    be.PutWord(id);
    // The first flag makes the bounds start at the first point; starting from 0 would stretch them
    // to the origin.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool first = true;
    for (const auto& p : polygons_)
      for (auto [x, y] : p.points) {
        x0 = first ? x : std::min(x0, x), x1 = first ? x : std::max(x1, x);
        y0 = first ? y : std::min(y0, y), y1 = first ? y : std::max(y1, y);
        first = false;
      }
    be.PutRect(x0, y0, x1, y1);
    be.PutByte(static_cast<uint8_t>(fills_.size()));
    for (TRgb c : fills_) be.PutByte(0), be.PutByte(c.r), be.PutByte(c.g), be.PutByte(c.b);
    be.PutByte(static_cast<uint8_t>(lines_.size()));
    for (const auto& [w, c] : lines_) be.PutWord(w), be.PutByte(c.r), be.PutByte(c.g), be.PutByte(c.b);
    // Style indexes are written with as few bits as the count needs: three fills take 2 bits.
    const int fillBits = UnsignedBitCount(static_cast<uint32_t>(fills_.size()));
    const int lineBits = UnsignedBitCount(static_cast<uint32_t>(lines_.size()));
    be.PutBits(fillBits, 4);
    be.PutBits(lineBits, 4);
    int32_t penX = 0, penY = 0;
    for (const auto& p : polygons_) {
      // Style change: move, fill 1 and line style.
      be.PutBits(0, 1);
      be.PutBits(0x01 | 0x04 | 0x08, 5);
      // A polygon needs at least one point. The move is measured from the shape's origin, not from
      // the pen.
      const auto [mx, my] = p.points.front();
      const int n = std::max(SignedBitCount(mx), SignedBitCount(my));
      be.PutBits(n, 5), be.PutBits(mx, n), be.PutBits(my, n);
      be.PutBits(p.fill, fillBits);
      be.PutBits(p.line, lineBits);
      penX = mx, penY = my;
      // Running to the size itself wraps back to point 0, so a rectangle gets edges to points 1,
      // 2, 3 and 0.
      for (size_t i = 1; i <= p.points.size(); ++i) {
        const auto [x, y] = p.points[i % p.points.size()];
        Edge(be, x - penX, y - penY);
        penX = x, penY = y;
      }
    }
    // One zero type bit and five empty flags; without them a reader would take what follows for
    // more records.
    be.PutBits(0, 6);  // end of shape
    be.FlushBits();
    tag.length = static_cast<uint32_t>(tag.body.size());
    return tag;
  }

 private:
  static void Edge(TBitsEngine& be, int32_t dx, int32_t dy) {
    // The bit width is stored less 2 in four bits, which allows 2 to 17. A step of 80 twips needs
    // 8 bits, 7 and a sign, and is stored as 6.
    const int n = std::max({SignedBitCount(dx), SignedBitCount(dy), 2});
    be.PutBits(1, 1), be.PutBits(1, 1);  // straight edge
    be.PutBits(n - 2, 4);
    be.PutBits(1, 1);  // general line
    be.PutBits(dx, n), be.PutBits(dy, n);
  }

  std::vector<TRgb> fills_;
  std::vector<std::pair<uint16_t, TRgb>> lines_;
  std::vector<TPolygon> polygons_;
};

SwfTag Place(uint16_t depth, uint16_t id, int x, int y, const std::string& name = {}) {
  TSWFPlaceObject2 record;
  record.Depth = depth;
  record.CharacterId = id;
  record.PlaceFlagHasCharacter = record.PlaceFlagHasMatrix = true;
  record.Matrix.TranslateX = x * Twips;
  record.Matrix.TranslateY = y * Twips;
  record.Name = name;
  record.PlaceFlagHasName = !name.empty();
  SwfTag tag;
  tag.code = 26;
  TBitsEngine be(tag.body);
  record.WriteBody(be);
  return tag;
}

SwfTag Simple(uint16_t code, std::vector<uint8_t> body = {}) {
  SwfTag tag;
  tag.code = code;
  tag.body = std::move(body);
  return tag;
}

// A ring of points around (cx, cy), in twips.
std::vector<std::pair<int32_t, int32_t>> Ellipse(double cx, double cy, double rx, double ry, int steps, double from,
                                                 double to) {
  std::vector<std::pair<int32_t, int32_t>> pts;
  // Both ends are included, so 24 steps give 25 points.
  for (int i = 0; i <= steps; ++i) {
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
  screen.AddRect(fPaper, 0, 0, 0, W, H);
  screen.AddRect(fBand, 0, 0, 0, W, 40);
  screen.AddRect(fAccent, 0, 0, 40, W, 3);
  screen.AddRect(fBand, 0, 0, H - 34, W, 34);

  // 2: the placeholder the turntable replaces: a dark stage with a thin edge.
  TShapeBuilder holder;
  // The order in which the arguments are evaluated does not matter, as fills and lines are
  // numbered apart; both are 1 here.
  holder.AddRect(holder.AddFill(stage), holder.AddLine(Twips, edge), 0, 0, A.width, A.height);

  // 4: marks: a turntable sign in the title band, turn arrows in the footer.
  TShapeBuilder marks;
  const int fLight = marks.AddFill(paper), fMark = marks.AddFill(accent);
  const int lLight = marks.AddLine(2 * Twips, paper);
  // The arc leaves a gap of 0.25 radians on either side of its right end, which Tag closes with a
  // straight edge beside the arrow head.
  TPolygon ring{0, lLight, Ellipse(24, 20, 13, 6, 24, 0.25, 2 * std::numbers::pi - 0.25)};
  marks.Add(ring);
  marks.Add({fLight, 0, {{35 * Twips, 18 * Twips}, {41 * Twips, 23 * Twips}, {34 * Twips, 25 * Twips}}});
  marks.Add({fMark, 0, {{22 * Twips, 8 * Twips}, {26 * Twips, 8 * Twips}, {26 * Twips, 20 * Twips},
                        {22 * Twips, 20 * Twips}}});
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
  // The frame rate is 8.8 fixed point, so 12 << 8 is 3072, or 12 frames a second.
  file.frameRate = 12 << 8;
  file.frameCount = 1;
  file.tags.push_back(Simple(9, {band.r, band.g, band.b}));
  file.tags.push_back(screen.Tag(1));
  file.tags.push_back(holder.Tag(2));
  // Two little-endian words: character id 3 and frame count 1. The sprite's own tags follow in the
  // same body and need their own show and end tags.
  SwfTag sprite = Simple(39, {3, 0, 1, 0});
  TBitsEngine be(sprite.body);
  const SwfTag inner = Place(1, 2, 0, 0);
  WriteTagRecord(be, inner.code, inner.body);
  WriteTagRecord(be, 1, {});
  WriteTagRecord(be, 0, {});
  file.tags.push_back(sprite);
  file.tags.push_back(marks.Tag(4));
  file.tags.push_back(Place(1, 1, 0, 0));
  // Depth 2 keeps the sprite over the screen and under the marks.
  file.tags.push_back(Place(2, 3, A.x, A.y, MobileInstanceName));
  file.tags.push_back(Place(3, 4, 0, 0));
  // Shows the frame once everything is placed; this single show tag matches frameCount 1.
  file.tags.push_back(Simple(1));
  file.tags.push_back(Simple(0));
  return WriteSwfBytes(file);
}

}  // namespace kav
