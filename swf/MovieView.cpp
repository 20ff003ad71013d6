#include "swf/MovieView.h"

#include <algorithm>
#include <map>
#include <optional>

#include "swf/SwfReader.h"

namespace kav {

namespace {

constexpr uint16_t ShowFrameTag = 1, PlaceObject2Tag = 26, RemoveObject2Tag = 28, DefineSpriteTag = 39,
                   DefineBitsJpeg2Tag = 21, SetBackgroundColorTag = 9;
constexpr int MaxNesting = 4;  // a template places a sprite that plays the movie's sprite
constexpr int PlacementBudget = 1 << 20;  // placements looked at in all, whatever a file nests

// x' = a·x + c·y + tx, y' = b·x + d·y + ty, in twips.
struct TAffine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  TAffine Then(const TAffine& outer) const {  // this one first, then `outer`
    return {outer.a * a + outer.c * b, outer.b * a + outer.d * b, outer.a * c + outer.c * d,
            outer.b * c + outer.d * d, outer.a * tx + outer.c * ty + outer.tx, outer.b * tx + outer.d * ty + outer.ty};
  }
};

TAffine AffineOf(const SwfMatrix& m) {
  TAffine t;
  if (m.hasScale) t.a = m.scaleX / 65536.0, t.d = m.scaleY / 65536.0;
  if (m.hasRotate) t.b = m.rotate0 / 65536.0, t.c = m.rotate1 / 65536.0;
  t.tx = m.translateX;
  t.ty = m.translateY;
  return t;
}

// A PlaceObject2 record with its matrix, when it has one.
bool ParsePlacement(const SwfTag& tag, SwfPlaceObject2& place, std::optional<SwfMatrix>& matrix) {
  if (!ParsePlaceObject2(tag, place)) return false;
  matrix.reset();
  if (!(place.flags & 0x04)) return true;
  TBitReader r(tag.body.data(), tag.body.size());
  uint8_t flags;
  uint16_t skip;
  if (!r.GetU8(flags) || !r.GetU16(skip) || ((flags & 0x02) && !r.GetU16(skip))) return false;
  SwfMatrix m;
  if (!ReadMatrix(r, m)) return false;
  matrix = m;
  return true;
}

struct TDefinitions {
  std::map<uint16_t, std::vector<uint8_t>> pictures;
  std::map<uint16_t, SwfDefineShape> shapes;  // those filled with a picture
  std::map<uint16_t, SwfSprite> sprites;

  void Take(const std::vector<SwfTag>& tags, std::string& error) {
    for (const SwfTag& tag : tags) {
      if (tag.code == DefineBitsJpeg2Tag && tag.body.size() > 2) {
        auto jpeg = std::vector<uint8_t>(tag.body.begin() + 2, tag.body.end());
        // Old writers put an empty JPEG before the picture.
        if (jpeg.size() > 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD9 && jpeg[2] == 0xFF && jpeg[3] == 0xD8)
          jpeg.erase(jpeg.begin(), jpeg.begin() + 4);
        pictures[static_cast<uint16_t>(tag.body[0] | tag.body[1] << 8)] = std::move(jpeg);
      } else if (tag.code == 2 || tag.code == 22 || tag.code == 32) {
        SwfDefineShape shape;
        if (ParseDefineShape(tag, shape) && !shape.fills.empty()) shapes[shape.shapeId] = shape;
      } else if (tag.code == DefineSpriteTag) {
        SwfSprite sprite;
        if (ParseDefineSprite(tag, sprite, error)) sprites[sprite.spriteId] = std::move(sprite);
      }
    }
  }
  // The picture a character shows directly: itself, or a shape's fill.
  std::optional<uint16_t> PictureOf(uint16_t id) const {
    if (pictures.count(id)) return id;
    const auto shape = shapes.find(id);
    if (shape != shapes.end() && pictures.count(shape->second.fills.front().bitmapId))
      return shape->second.fills.front().bitmapId;
    return std::nullopt;
  }
};

// The picture on top at each frame end of a timeline, and the character that shows it.
struct TTimeline {
  std::vector<uint16_t> frames;
  uint16_t character = 0;
};

TTimeline PicturesOf(const std::vector<SwfTag>& tags, const TDefinitions& defs) {
  TTimeline line;
  std::map<uint16_t, uint16_t> depths;  // depth → character
  for (const SwfTag& tag : tags) {
    if (tag.code == PlaceObject2Tag) {
      SwfPlaceObject2 place;
      if (ParsePlaceObject2(tag, place) && (place.flags & 0x02)) depths[place.depth] = place.characterId;
    } else if (tag.code == RemoveObject2Tag && tag.body.size() >= 2) {
      depths.erase(static_cast<uint16_t>(tag.body[0] | tag.body[1] << 8));
    } else if (tag.code == ShowFrameTag) {
      for (auto it = depths.rbegin(); it != depths.rend(); ++it)
        if (const auto picture = defs.PictureOf(it->second)) {
          line.frames.push_back(*picture);
          line.character = it->second;
          break;
        }
    }
  }
  return line;
}

// Where `sprite` is placed, seen from `tags` (a timeline `level` deep): the
// matrices from the sprite's space to the stage.
std::optional<TAffine> PlacementOf(uint16_t sprite, const std::vector<SwfTag>& tags, const TDefinitions& defs,
                                   int level, int& budget) {
  if (level > MaxNesting) return std::nullopt;
  for (const SwfTag& tag : tags) {
    if (--budget < 0) return std::nullopt;  // sprites placing sprites by the thousand: no movie of ours
    SwfPlaceObject2 place;
    std::optional<SwfMatrix> matrix;
    if (tag.code != PlaceObject2Tag || !ParsePlacement(tag, place, matrix) || !(place.flags & 0x02)) continue;
    const TAffine here = matrix ? AffineOf(*matrix) : TAffine{};
    if (place.characterId == sprite) return here;
    const auto inner = defs.sprites.find(place.characterId);
    if (inner == defs.sprites.end()) continue;
    if (const auto deeper = PlacementOf(sprite, inner->second.tags, defs, level + 1, budget)) return deeper->Then(here);
  }
  return std::nullopt;
}

// The outlines of a shape of solid fills and lines, in twips before placement;
// nothing for a shape this cannot read (a picture's fill is shown as the picture).
std::vector<TOutline> OutlinesOf(const SwfTag& tag) {
  const bool rgba = tag.code == 32;
  TBitReader r(tag.body.data(), tag.body.size());
  uint16_t id;
  SwfRect bounds;
  if (!r.GetU16(id) || !ReadRect(r, bounds)) return {};
  struct TStyle {
    bool solid = false;
    uint32_t colour = 0;
    uint16_t width = 0;
  };
  std::vector<TStyle> fills, lines;
  auto colour = [&](uint32_t& out) {
    uint8_t c[4] = {0, 0, 0, 255};
    for (int i = 0; i < (rgba ? 4 : 3); ++i)
      if (!r.GetU8(c[i])) return false;
    out = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    return true;
  };
  auto count = [&](uint16_t& n) {
    uint8_t small;
    if (!r.GetU8(small)) return false;
    n = small;
    return small != 0xFF || tag.code == 2 || r.GetU16(n);
  };
  auto readStyles = [&]() {
    uint16_t n;
    fills.assign(1, {});  // index 0: none
    lines.assign(1, {});
    if (!count(n)) return false;
    for (int i = 0; i < n; ++i) {
      uint8_t type;
      TStyle style;
      if (!r.GetU8(type)) return false;
      if (type == 0x00) {
        style.solid = true;
        if (!colour(style.colour)) return false;
      } else if (type >= 0x40 && type <= 0x43) {
        uint16_t bitmap;
        SwfMatrix m;
        if (!r.GetU16(bitmap) || !ReadMatrix(r, m)) return false;
      } else {
        return false;  // gradients: none of ours
      }
      fills.push_back(style);
    }
    if (!count(n)) return false;
    for (int i = 0; i < n; ++i) {
      TStyle style;
      if (!r.GetU16(style.width) || !colour(style.colour)) return false;
      lines.push_back(style);
    }
    return true;
  };
  if (!readStyles()) return {};
  uint32_t fillBits, lineBits;
  if (!r.GetBits(4, fillBits) || !r.GetBits(4, lineBits)) return {};
  std::vector<TOutline> outlines;
  int32_t x = 0, y = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  auto start = [&] {
    TOutline o;
    const uint32_t f = fill1 ? fill1 : fill0;
    if (f < fills.size() && fills[f].solid) o.filled = true, o.fill = fills[f].colour;
    if (line > 0 && line < lines.size()) o.lineWidth = lines[line].width / 20.0, o.line = lines[line].colour;
    o.points.emplace_back(x, y);
    outlines.push_back(std::move(o));
  };
  for (size_t records = 0; records < 100000; ++records) {
    uint32_t edge;
    if (!r.GetBits(1, edge)) return {};
    if (!edge) {
      uint32_t flags;
      if (!r.GetBits(5, flags)) return {};
      if (flags == 0) break;  // the end of the shape
      if (flags & 0x01) {
        uint32_t n;
        if (!r.GetBits(5, n) || !r.GetSBits(static_cast<int>(n), x) || !r.GetSBits(static_cast<int>(n), y)) return {};
      }
      if ((flags & 0x02) && !r.GetBits(static_cast<int>(fillBits), fill0)) return {};
      if ((flags & 0x04) && !r.GetBits(static_cast<int>(fillBits), fill1)) return {};
      if ((flags & 0x08) && !r.GetBits(static_cast<int>(lineBits), line)) return {};
      if (flags & 0x10) {
        r.Align();
        if (!readStyles() || !r.GetBits(4, fillBits) || !r.GetBits(4, lineBits)) return {};
      }
      start();
      continue;
    }
    uint32_t straight, nBits;
    if (!r.GetBits(1, straight) || !r.GetBits(4, nBits)) return {};
    const int n = static_cast<int>(nBits) + 2;
    int32_t dx = 0, dy = 0;
    if (straight) {
      uint32_t general, vertical = 0;
      if (!r.GetBits(1, general)) return {};
      if (!general && !r.GetBits(1, vertical)) return {};
      if ((general || !vertical) && !r.GetSBits(n, dx)) return {};
      if ((general || vertical) && !r.GetSBits(n, dy)) return {};
    } else {
      int32_t cx, cy, ax, ay;
      if (!r.GetSBits(n, cx) || !r.GetSBits(n, cy) || !r.GetSBits(n, ax) || !r.GetSBits(n, ay)) return {};
      dx = cx + ax, dy = cy + ay;
    }
    if (outlines.empty()) start();
    x += dx, y += dy;
    outlines.back().points.emplace_back(x, y);
  }
  std::erase_if(outlines, [](const TOutline& o) { return o.points.size() < 2 || (!o.filled && o.lineWidth <= 0); });
  return outlines;
}

// The stage's shapes at the first frame's end, placed, and the depth of the
// sprite chain that holds `pictures` (the timeline sprite), or of the pictures
// themselves on the main timeline.
void StageShapes(const SwfFile& file, const TDefinitions& defs, uint16_t timeline, TMovieView& out, int& budget) {
  std::map<uint16_t, std::pair<uint16_t, TAffine>> shown;  // depth → character and placement
  for (const SwfTag& tag : file.tags) {
    if (tag.code == ShowFrameTag) break;
    SwfPlaceObject2 place;
    std::optional<SwfMatrix> matrix;
    if (tag.code == PlaceObject2Tag && ParsePlacement(tag, place, matrix) && (place.flags & 0x02))
      shown[place.depth] = {place.characterId, matrix ? AffineOf(*matrix) : TAffine{}};
  }
  std::map<uint16_t, const SwfTag*> shapeTags;
  for (const SwfTag& tag : file.tags)
    if ((tag.code == 2 || tag.code == 22 || tag.code == 32) && tag.body.size() >= 2)
      shapeTags[static_cast<uint16_t>(tag.body[0] | tag.body[1] << 8)] = &tag;
  for (const auto& [depth, placed] : shown) {
    const auto& [character, m] = placed;
    const bool holdsPictures = character == timeline || (defs.sprites.count(character) && timeline != 0 &&
                                                         PlacementOf(timeline, defs.sprites.at(character).tags, defs, 1, budget));
    if (holdsPictures || defs.PictureOf(character)) {
      out.pictureDepth = depth;
      continue;
    }
    const auto tag = shapeTags.find(character);
    if (tag == shapeTags.end() || tag->second->body.size() < 2) continue;
    TStageShape shape{depth, OutlinesOf(*tag->second)};
    for (TOutline& o : shape.outlines)
      for (auto& [px, py] : o.points) {
        const double sx = m.a * px + m.c * py + m.tx, sy = m.b * px + m.d * py + m.ty;
        px = sx / 20.0, py = sy / 20.0;
      }
    if (!shape.outlines.empty()) out.shapes.push_back(std::move(shape));
  }
}

}  // namespace

const std::vector<uint8_t>* TMovieView::Picture(uint16_t id) const {
  for (const auto& [pictureId, bytes] : pictures)
    if (pictureId == id) return &bytes;
  return nullptr;
}

bool ReadMovieView(const std::vector<uint8_t>& bytes, TMovieView& out, std::string& error) {
  out = TMovieView{};
  SwfFile file;
  if (!ReadSwf(bytes, file, error)) return false;
  out.stageWidth = (file.frameSize.xMax - file.frameSize.xMin) / 20;
  out.stageHeight = (file.frameSize.yMax - file.frameSize.yMin) / 20;
  out.frameRate = file.frameRate > 0 ? file.frameRate / 256.0 : 12;
  TDefinitions defs;
  defs.Take(file.tags, error);
  for (const SwfTag& tag : file.tags)
    if (tag.code == SetBackgroundColorTag && tag.body.size() >= 3)
      out.background = uint32_t{tag.body[0]} << 16 | uint32_t{tag.body[1]} << 8 | tag.body[2];
  // The timeline with the most pictures: the main one, or a sprite's.
  int budget = PlacementBudget;
  TTimeline best = PicturesOf(file.tags, defs);
  TAffine toStage;
  uint16_t timeline = 0;
  for (const auto& [id, sprite] : defs.sprites) {
    TTimeline line = PicturesOf(sprite.tags, defs);
    if (line.frames.size() <= best.frames.size()) continue;
    const auto placed = PlacementOf(id, file.tags, defs, 0, budget);
    if (!placed) continue;  // defined, never shown
    best = std::move(line);
    toStage = *placed;
    timeline = id;
    out.inSprite = true;
  }
  if (best.frames.empty()) {
    error = "the movie shows no picture";
    return false;
  }
  // The shape's bounds (or the stage, for a picture placed alone), on the stage.
  const auto shape = defs.shapes.find(best.character);
  const SwfRect bounds = shape != defs.shapes.end() ? shape->second.bounds : file.frameSize;
  const TAffine& m = toStage;
  const double x0 = m.a * bounds.xMin + m.c * bounds.yMin + m.tx, y0 = m.b * bounds.xMin + m.d * bounds.yMin + m.ty;
  const double x1 = m.a * bounds.xMax + m.c * bounds.yMax + m.tx, y1 = m.b * bounds.xMax + m.d * bounds.yMax + m.ty;
  out.left = std::min(x0, x1) / 20.0;
  out.top = std::min(y0, y1) / 20.0;
  out.width = std::abs(x1 - x0) / 20.0;
  out.height = std::abs(y1 - y0) / 20.0;
  out.frames = std::move(best.frames);
  StageShapes(file, defs, timeline, out, budget);
  for (auto& [id, jpeg] : defs.pictures) out.pictures.emplace_back(id, std::move(jpeg));
  error.clear();  // a sprite the movie never shows may have been unreadable
  return true;
}

}  // namespace kav
