#include "swf/MovieView.h"

#include <algorithm>
#include <map>
#include <optional>

#include "swf/MovieDescription.h"
#include "swf/SwfReader.h"

namespace kav {

namespace {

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

bool IsShapeTag(uint16_t code) { return code == SwfDefineShape1 || code == SwfDefineShape2 || code == SwfDefineShape3; }

// A placement that puts a character at a depth, with its matrix (identity without one).
bool PlacesCharacter(const SwfTag& tag, SwfPlaceObject2& place) {
  return tag.code == SwfPlaceObject2Code && ParsePlaceObject2(tag, place) && place.Has(SwfPlaceObject2::HasCharacter);
}

struct TDefinitions {
  std::map<uint16_t, std::vector<uint8_t>> pictures;
  std::map<uint16_t, SwfDefineShape> shapes;  // those filled with a picture
  std::map<uint16_t, SwfSprite> sprites;

  void Take(const std::vector<SwfTag>& tags, std::string& error) {
    for (const SwfTag& tag : tags) {
      SwfDefineBits bits;
      if (tag.body.size() > 2 && ParseDefineBits(tag, bits)) {
        std::vector<uint8_t>& jpeg = bits.data;
        // Old writers put an empty JPEG before the picture.
        if (jpeg.size() > 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD9 && jpeg[2] == 0xFF && jpeg[3] == 0xD8)
          jpeg.erase(jpeg.begin(), jpeg.begin() + 4);
        pictures[bits.characterId] = std::move(jpeg);
      } else if (IsShapeTag(tag.code)) {
        SwfDefineShape shape;
        if (ParseDefineShape(tag, shape) && shape.FirstBitmapFill()) shapes[shape.shapeId] = shape;
      } else if (tag.code == SwfDefineSprite) {
        SwfSprite sprite;
        if (ParseDefineSprite(tag, sprite, error)) sprites[sprite.spriteId] = std::move(sprite);
      }
    }
  }
  // The picture a character shows directly: itself, or a shape's fill.
  std::optional<uint16_t> PictureOf(uint16_t id) const {
    if (pictures.count(id)) return id;
    const auto shape = shapes.find(id);
    if (shape != shapes.end() && pictures.count(shape->second.FirstBitmapFill()->bitmapId))
      return shape->second.FirstBitmapFill()->bitmapId;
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
    SwfPlaceObject2 place;
    if (PlacesCharacter(tag, place)) {
      depths[place.depth] = place.characterId;
    } else if (tag.code == SwfRemoveObject2 && tag.body.size() >= 2) {
      depths.erase(static_cast<uint16_t>(tag.body[0] | tag.body[1] << 8));
    } else if (tag.code == SwfShowFrame) {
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
    if (!PlacesCharacter(tag, place)) continue;
    const TAffine here = AffineOf(place.matrix);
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
  SwfDefineShape shape;
  if (!ParseDefineShape(tag, shape)) return {};
  std::vector<SwfFillStyle> fills = shape.fills;
  std::vector<SwfLineStyle> lines = shape.lines;
  std::vector<TOutline> outlines;
  int32_t x = 0, y = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  auto start = [&] {
    TOutline o;
    const uint32_t f = fill1 ? fill1 : fill0;  // styles count from 1; 0 is none
    if (f > 0 && f <= fills.size() && !fills[f - 1].IsBitmap()) o.filled = true, o.fill = fills[f - 1].color.Rgb();
    if (line > 0 && line <= lines.size()) o.lineWidth = lines[line - 1].width / 20.0, o.line = lines[line - 1].color.Rgb();
    o.points.emplace_back(x, y);
    outlines.push_back(std::move(o));
  };
  for (const SwfShapeRecord& r : shape.records) {
    if (r.kind == SwfShapeRecord::Kind::StyleChange) {
      if (r.moveTo) x = r.moveX, y = r.moveY;
      if (r.fill0) fill0 = *r.fill0;
      if (r.fill1) fill1 = *r.fill1;
      if (r.line) line = *r.line;
      if (r.newStyles) fills = r.fills, lines = r.lines;
      start();
      continue;
    }
    if (outlines.empty()) start();
    // A curve comes as its end point.
    x += r.dx + r.anchorDx, y += r.dy + r.anchorDy;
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
    if (tag.code == SwfShowFrame) break;
    SwfPlaceObject2 place;
    if (PlacesCharacter(tag, place)) shown[place.depth] = {place.characterId, AffineOf(place.matrix)};
  }
  std::map<uint16_t, const SwfTag*> shapeTags;
  for (const SwfTag& tag : file.tags)
    if (IsShapeTag(tag.code) && tag.body.size() >= 2)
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
    if (tag.code == SwfSetBackgroundColor && tag.body.size() >= 3)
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
  out.rows = TMovieDescription::RowsFor(TMovieDescription::Of(file.tags), static_cast<int>(out.frames.size()));
  StageShapes(file, defs, timeline, out, budget);
  for (auto& [id, jpeg] : defs.pictures) out.pictures.emplace_back(id, std::move(jpeg));
  error.clear();  // a sprite the movie never shows may have been unreadable
  return true;
}

}  // namespace kav
