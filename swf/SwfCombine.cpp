/*
 * Puts one SWF movie inside another by swapping the character that a named instance of the
 * template shows for a sprite that plays the movie. CombineSwf reads both files, uses
 * TTemplateIndex to find the instance, its definition and the highest character number, then has
 * TMovieMover renumber the movie's characters above that number. TShapeScan finds the picture
 * numbers buried in shape records so that they can be patched as well. The moved definitions, a
 * sprite holding the movie's timeline and a wrapper sprite under the old character number then
 * take the place of the old definition, so the template's own placements need no change. Run has
 * to succeed before the mover's definitions, timeline or next number are used.
 */
#include "swf/SwfCombine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "swf/SwfRecords.h"

namespace kav {

namespace {

// Left unscoped over uint16_t so that its members compare directly with SwfTag::code.
enum Tag : uint16_t {
  End = 0,
  ShowFrame = 1,
  DefineShape = 2,
  PlaceObject = 4,
  RemoveObject = 5,
  DefineBits = 6,
  JpegTables = 8,
  SetBackgroundColor = 9,
  DoAction = 12,
  DefineBitsLossless = 20,
  DefineBitsJpeg2 = 21,
  DefineShape2 = 22,
  Protect = 24,
  PlaceObject2 = 26,
  RemoveObject2 = 28,
  DefineShape3 = 32,
  DefineBitsJpeg3 = 35,
  DefineBitsLossless2 = 36,
  DefineSprite = 39,
  ProductInfo = 41,
  FrameLabel = 43,
  EnableDebugger = 58,
  EnableDebugger2 = 64,
  ScriptLimits = 65,
  FileAttributes = 69,
  PlaceObject3 = 70,
  Metadata = 77,
  DefineShape4 = 83,
  DefineBitsJpeg4 = 90,
};

// Tags whose body starts with the id of the character they define.
bool IsDefinition(uint16_t code) {
  static constexpr std::array<uint16_t, 25> codes = {2,  6,  7,  10, 11, 14, 20, 21, 22, 32, 33, 34, 35,
                                                     36, 37, 39, 46, 48, 60, 75, 83, 84, 87, 90, 91};
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
// The shape tags share one record layout that TShapeScan can walk; the differences between them
// are settled there by the tag code.
bool IsShape(uint16_t code) {
  return code == DefineShape || code == DefineShape2 || code == DefineShape3 || code == DefineShape4;
}
// Of these bodies only the leading character number has to change when a picture moves, so Define
// patches two bytes and copies the rest.
bool IsBitmap(uint16_t code) {
  return code == DefineBits || code == DefineBitsLossless || code == DefineBitsJpeg2 || code == DefineBitsJpeg3 ||
         code == DefineBitsLossless2 || code == DefineBitsJpeg4;
}
// Whole-file tags of the movie that mean nothing inside a sprite.
bool IsDroppedFileTag(uint16_t code) {
  return code == End || code == SetBackgroundColor || code == Protect || code == ProductInfo ||
         code == EnableDebugger || code == EnableDebugger2 || code == ScriptLimits || code == FileAttributes ||
         code == Metadata;
}

// Little-endian: the bytes 34 12 give 0x1234. Nothing is checked here, so the caller must know
// that at + 1 lies inside the body.
uint16_t U16At(const std::vector<uint8_t>& body, size_t at) {
  return static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
}
// Overwrites in place and never changes the body's length, so offsets found earlier stay valid
// over several patches.
void SetU16At(std::vector<uint8_t>& body, size_t at, uint16_t v) {
  body[at] = static_cast<uint8_t>(v & 0xFF);
  body[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Any placement record: PlaceObject (which always has its character and a
// matrix), PlaceObject2 or PlaceObject3.
bool ParseAnyPlacement(const SwfTag& tag, SwfPlaceObject2& p) {
  // The two newer records carry flags and optional fields, and ParsePlaceObject2 reports where
  // their character number sits.
  if (tag.code == PlaceObject2 || tag.code == PlaceObject3) return ParsePlaceObject2(tag, p);
  if (tag.code != PlaceObject) return false;
  p = SwfPlaceObject2{};
  TBitReader r(tag.body.data(), tag.body.size());
  // The old record has no flag byte, so the flags are filled in by hand; callers can then test
  // Has() alike for old and new records.
  p.flags = SwfPlaceObject2::HasCharacter | SwfPlaceObject2::HasMatrix;
  // The number is the first field of this record, so MoveControl patches the body at offset 0.
  p.characterOffset = 0;
  return r.GetU16(p.characterId) && r.GetU16(p.depth) && ReadMatrix(r, p.matrix);
}

// --- Bitmap references inside shape definitions -------------------------------

class TShapeScan {
 public:
  // Keeps a reference to the offsets vector, which must outlive the scan.
  TShapeScan(const SwfTag& tag, std::vector<size_t>& bitmapOffsets)
      : r_(tag.body.data(), tag.body.size()), code_(tag.code), offsets_(bitmapOffsets) {}

  // Walks the shape to its end record, because later style lists can appear among the edges and
  // name more pictures. The fields have no length prefix, so each one must be read at its exact
  // width to find the next. After a false result the offsets may be incomplete and should not be
  // used.
  bool Run() {
    uint16_t id;
    SwfRect rect;
    if (!r_.GetU16(id) || !ReadRect(r_, rect)) return false;
    // DefineShape4 has a second rectangle and a flag byte before its styles.
    if (code_ == DefineShape4) {
      uint8_t flags;
      if (!ReadRect(r_, rect) || !r_.GetU8(flags)) return false;
    }
    uint32_t fillBits, lineBits;
    // These two widths say how many bits a fill or line selector takes in the records that follow.
    if (!Styles() || !r_.GetBits(4, fillBits) || !r_.GetBits(4, lineBits)) return false;
    for (;;) {
      uint32_t edge;
      if (!r_.GetBits(1, edge)) return false;
      if (edge) {
        if (!Edge()) return false;
        continue;
      }
      uint32_t flags, v;
      if (!r_.GetBits(5, flags)) return false;
      // A non-edge record with all five flags clear is the end of the shape.
      if (flags == 0) return true;
      // A move gives its own bit width first, then the two signed coordinates in that width.
      if (flags & 0x01) {
        uint32_t n;
        int32_t d;
        if (!r_.GetBits(5, n) || !r_.GetSBits(static_cast<int>(n), d) || !r_.GetSBits(static_cast<int>(n), d))
          return false;
      }
      // Bits 0x02 and 0x04 announce the two fill selectors and 0x08 the line selector. Their
      // values don't matter here, but skipping them keeps the reader in step.
      if ((flags & 0x02) && !r_.GetBits(static_cast<int>(fillBits), v)) return false;
      if ((flags & 0x04) && !r_.GetBits(static_cast<int>(fillBits), v)) return false;
      if ((flags & 0x08) && !r_.GetBits(static_cast<int>(lineBits), v)) return false;
      if (flags & 0x10) {
        if (code_ == DefineShape) return false;  // new styles need DefineShape2 or later
        // New style lists bring new selector widths, which replace the old ones for the rest of
        // the shape.
        if (!Styles() || !r_.GetBits(4, fillBits) || !r_.GetBits(4, lineBits)) return false;
      }
    }
  }

 private:
  // Colours take four bytes from DefineShape3 on and three before it.
  bool Alpha() const { return code_ == DefineShape3 || code_ == DefineShape4; }
  // A count is one byte; from DefineShape2 on, 0xFF means that the real count follows in two
  // bytes. In a plain DefineShape, 0xFF is simply 255 entries.
  bool Count(uint16_t& n) {
    uint8_t c;
    if (!r_.GetU8(c)) return false;
    n = c;
    return !(c == 0xFF && code_ != DefineShape && !r_.GetU16(n));
  }
  bool Color(bool alpha) {
    uint8_t c;
    for (int i = 0; i < (alpha ? 4 : 3); ++i)
      if (!r_.GetU8(c)) return false;
    return true;
  }
  bool Fill() {
    uint8_t type;
    if (!r_.GetU8(type)) return false;
    SwfMatrix m;
    if (type == 0x00) return Color(Alpha());
    // Gradients: a matrix, then a byte whose low four bits count the stops, each a ratio byte and
    // a colour. A head byte of 0x02 in a DefineShape3 thus means 2 × 5 = 10 bytes. Type 0x13 ends
    // with a two-byte focal point.
    if (type == 0x10 || type == 0x12 || type == 0x13) {
      uint8_t head;
      if (!ReadMatrix(r_, m) || !r_.GetU8(head)) return false;
      for (int i = 0; i < (head & 0x0F); ++i) {
        uint8_t ratio;
        if (!r_.GetU8(ratio) || !Color(Alpha())) return false;
      }
      uint16_t focal;
      return type != 0x13 || r_.GetU16(focal);
    }
    if (type >= 0x40 && type <= 0x43) {
      // Taken before the number is read, so it is the byte offset in the tag body that Define
      // later patches.
      offsets_.push_back(r_.Position());
      uint16_t bitmap;
      return r_.GetU16(bitmap) && ReadMatrix(r_, m);
    }
    // The length of an unknown fill can't be told, so nothing after it could be read correctly.
    return false;
  }
  bool Line() {
    uint16_t width;
    if (!r_.GetU16(width)) return false;
    if (code_ != DefineShape4) return Color(Alpha());
    uint32_t startCap, join, hasFill, rest;
    // Together with the fields before it, the 11 remaining flag bits complete two bytes, which
    // leaves the reader on a byte boundary.
    if (!r_.GetBits(2, startCap) || !r_.GetBits(2, join) || !r_.GetBits(1, hasFill) || !r_.GetBits(11, rest))
      return false;
    uint16_t miter;
    if (join == 2 && !r_.GetU16(miter)) return false;
    // A line of DefineShape4 may be painted with a fill, so a picture can be referenced here too;
    // going through Fill() records its offset.
    return hasFill ? Fill() : Color(true);
  }
  // Fills come first and lines second, each list with its own count.
  bool Styles() {
    uint16_t n;
    if (!Count(n)) return false;
    for (int i = 0; i < n; ++i)
      if (!Fill()) return false;
    if (!Count(n)) return false;
    for (int i = 0; i < n; ++i)
      if (!Line()) return false;
    return true;
  }
  // The width field stores two less than the real width: a stored 3 means deltas of 5 bits. A
  // curve has four deltas, a general line two, and a horizontal or vertical line one bit for the
  // direction and a single delta.
  bool Edge() {
    uint32_t straight, nBits;
    if (!r_.GetBits(1, straight) || !r_.GetBits(4, nBits)) return false;
    const int n = static_cast<int>(nBits) + 2;
    int32_t d;
    if (!straight) return r_.GetSBits(n, d) && r_.GetSBits(n, d) && r_.GetSBits(n, d) && r_.GetSBits(n, d);
    uint32_t general, vertical;
    if (!r_.GetBits(1, general)) return false;
    if (general) return r_.GetSBits(n, d) && r_.GetSBits(n, d);
    return r_.GetBits(1, vertical) && r_.GetSBits(n, d);
  }

  TBitReader r_;
  uint16_t code_;
  std::vector<size_t>& offsets_;
};

// --- Bounds of the template's character ----------------------------------------

struct TBox {
  // Starts inside out, so the first Add sets both ends. A box of one point has equal ends and is
  // not Empty. The initialisers of yMin and yMax read the member declared just before them, so the
  // order matters.
  double xMin = std::numeric_limits<double>::max(), yMin = xMin;
  double xMax = std::numeric_limits<double>::lowest(), yMax = xMax;
  bool Empty() const { return xMin > xMax || yMin > yMax; }
  void Add(double x, double y) {
    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  }
};

// Maps the four corners and boxes them again, since a rotation or a negative scale can turn
// another corner into the extreme one. Scale and skew are 16.16 fixed point: 32768 is 0.5, which
// with a translation of 100 takes x from 0..200 to 100..200.
TBox Transformed(const TBox& b, const SwfMatrix& m) {
  const double sx = m.hasScale ? m.scaleX / 65536.0 : 1.0, sy = m.hasScale ? m.scaleY / 65536.0 : 1.0;
  const double r0 = m.hasRotate ? m.rotate0 / 65536.0 : 0.0, r1 = m.hasRotate ? m.rotate1 / 65536.0 : 0.0;
  TBox out;
  for (double x : {b.xMin, b.xMax})
    for (double y : {b.yMin, b.yMax}) out.Add(x * sx + y * r1 + m.translateX, x * r0 + y * sy + m.translateY);
  return out;
}

// Holds a reference to the file and positions in its tag list, so the file must outlive the index
// and its tags must not be moved meanwhile.
class TTemplateIndex {
 public:
  explicit TTemplateIndex(const SwfFile& file) : file_(file) {
    for (size_t i = 0; i < file.tags.size(); ++i) {
      const SwfTag& t = file.tags[i];
      if (IsDefinition(t.code) && t.body.size() >= 2) {
        const uint16_t id = U16At(t.body, 0);
        // emplace keeps the first definition when a number occurs twice.
        definitions_.emplace(id, i);
        maxId_ = std::max(maxId_, id);
      }
    }
  }
  uint16_t MaxId() const { return maxId_; }
  std::optional<size_t> Definition(uint16_t id) const {
    const auto it = definitions_.find(id);
    return it == definitions_.end() ? std::nullopt : std::optional<size_t>(it->second);
  }

  // The area a character covers in its own coordinates: a shape's bounds, or the
  // union of what a sprite shows in its first frame.
  TBox Bounds(uint16_t id, int depth = 0) const {
    const auto at = Definition(id);
    // The depth limit ends the recursion for sprites that place each other in a circle.
    if (!at || depth > 8) return {};
    const SwfTag& tag = file_.tags[*at];
    if (IsShape(tag.code)) {
      TBitReader r(tag.body.data(), tag.body.size());
      uint16_t skip;
      SwfRect rect;
      if (!r.GetU16(skip) || !ReadRect(r, rect)) return {};
      TBox b;
      b.Add(rect.xMin, rect.yMin), b.Add(rect.xMax, rect.yMax);
      return b;
    }
    SwfSprite sprite;
    std::string error;
    if (tag.code != DefineSprite || !ParseDefineSprite(tag, sprite, error)) return {};
    TBox all;
    for (const SwfTag& t : sprite.tags) {
      if (t.code == ShowFrame) break;
      SwfPlaceObject2 p;
      if (!ParseAnyPlacement(t, p) || !p.Has(SwfPlaceObject2::HasCharacter)) continue;
      const TBox inner = Transformed(Bounds(p.characterId, depth + 1), p.matrix);
      if (!inner.Empty()) all.Add(inner.xMin, inner.yMin), all.Add(inner.xMax, inner.yMax);
    }
    return all;
  }

  // The character the named instance shows, searched in sprites as well.
  bool FindInstance(const std::vector<SwfTag>& tags, const std::string& name, uint16_t& id, int depth = 0) const {
    for (const SwfTag& t : tags) {
      SwfPlaceObject2 p;
      if ((t.code == PlaceObject2 || t.code == PlaceObject3) && ParsePlaceObject2(t, p) && p.name == name &&
          p.Has(SwfPlaceObject2::HasCharacter)) {
        id = p.characterId;
        return true;
      }
      SwfSprite sprite;
      std::string error;
      if (t.code == DefineSprite && depth < 8 && ParseDefineSprite(t, sprite, error) &&
          FindInstance(sprite.tags, name, id, depth + 1))
        return true;
    }
    return false;
  }

 private:
  const SwfFile& file_;
  std::map<uint16_t, size_t> definitions_;
  uint16_t maxId_ = 0;
};

// --- Moving the movie's characters -----------------------------------------------

class TMovieMover {
 public:
  TMovieMover(const SwfFile& movie, uint16_t firstFreeId) : movie_(movie), nextId_(firstFreeId) {}

  bool Run(int repeat, std::string& error) {
    for (const SwfTag& t : movie_.tags) {
      if (IsDroppedFileTag(t.code)) continue;
      if (t.code == JpegTables) {
        // Set aside because the tables are neither a definition nor a control; DefineBits pictures
        // can't be decoded without them.
        jpegTables_ = t;
        continue;
      }
      if (IsDefinition(t.code)) {
        if (!Define(t, error)) return false;
        continue;
      }
      if (t.code == ShowFrame) {
        // Extra ShowFrame tags hold the same picture longer without repeating placements or
        // actions. With a template at 24 frames a second and a movie at 12, repeat is 2 and each
        // frame stays for two.
        for (int i = 0; i < repeat; ++i) controls_.push_back(t);
        continue;
      }
      SwfTag moved = t;
      if (!MoveControl(moved, error)) return false;
      controls_.push_back(std::move(moved));
    }
    return true;
  }

  // A sprite playing the movie's timeline; `frames` counts its ShowFrame tags.
  SwfTag TimelineSprite(uint16_t id) const {
    std::vector<SwfTag> tags = controls_;
    // A sprite's frame count is a 16-bit field, so the count is capped at 65535.
    const uint16_t frames = static_cast<uint16_t>(
        std::min<size_t>(65535, std::count_if(tags.begin(), tags.end(), [](auto& t) { return t.code == 1; })));
    return SpriteOf(id, frames, tags);
  }

  static SwfTag SpriteOf(uint16_t id, uint16_t frames, std::vector<SwfTag> tags) {
    return SwfSprite{id, frames, std::move(tags)}.Tag();
  }

  // After Run this is the first number that neither the template nor the moved characters use;
  // CombineSwf gives it to the timeline sprite.
  uint16_t NextId() const { return nextId_; }
  const std::vector<SwfTag>& Definitions() const { return definitions_; }
  const std::optional<SwfTag>& JpegTablesTag() const { return jpegTables_; }

 private:
  bool NewId(uint16_t old, uint16_t& id, std::string& error) {
    if (ids_.count(old)) {
      error = "the movie defines character " + std::to_string(old) + " twice";
      return false;
    }
    // 0xFFFF is never handed out, as a bitmap fill uses it to say that it has no picture. 0 means
    // that the counter started past the end of the range.
    if (nextId_ == 0 || nextId_ == 0xFFFF) {
      error = "the two movies together hold more characters than a movie can number";
      return false;
    }
    // With 20 as the template's highest number, the movie's first character becomes 21, whatever
    // its old number was.
    id = nextId_++;
    ids_[old] = id;
    return true;
  }

  // A failed lookup stops the whole job, since an old number left in place could show one of the
  // template's characters instead.
  bool Renumbered(uint16_t old, uint16_t& id, std::string& error) const {
    const auto it = ids_.find(old);
    if (it == ids_.end()) {
      error = "the movie uses character " + std::to_string(old) + " before defining it";
      return false;
    }
    id = it->second;
    return true;
  }

  bool Define(const SwfTag& t, std::string& error) {
    if (t.body.size() < 2) {
      error = "the movie holds an empty definition (tag " + std::to_string(t.code) + ")";
      return false;
    }
    SwfTag moved = t;
    uint16_t id;
    if (IsBitmap(t.code)) {
      if (!NewId(U16At(t.body, 0), id, error)) return false;
      SetU16At(moved.body, 0, id);
    } else if (IsShape(t.code)) {
      std::vector<size_t> refs;
      if (!TShapeScan(t, refs).Run()) {
        error = "the movie holds a damaged shape (tag " + std::to_string(t.code) + ")";
        return false;
      }
      // Old numbers are read from the untouched original and new ones written to the copy, so a
      // patched value is never looked up again.
      for (size_t at : refs) {
        const uint16_t bitmap = U16At(t.body, at);
        if (bitmap == 0xFFFF) continue;  // a fill with no picture
        if (!Renumbered(bitmap, id, error)) return false;
        SetU16At(moved.body, at, id);
      }
      // The shape gets its own number only after its references are resolved, so a fill naming the
      // shape itself is refused.
      if (!NewId(U16At(t.body, 0), id, error)) return false;
      SetU16At(moved.body, 0, id);
    } else if (t.code == DefineSprite) {
      SwfSprite sprite;
      if (!ParseDefineSprite(t, sprite, error)) return false;
      for (SwfTag& inner : sprite.tags)
        if (inner.code != End && !MoveControl(inner, error)) return false;
      std::erase_if(sprite.tags, [](const SwfTag& x) { return x.code == End; });
      if (!NewId(sprite.spriteId, id, error)) return false;
      moved = SpriteOf(id, sprite.frameCount, sprite.tags);
    } else {
      // Other definitions, such as fonts and buttons, may hold character numbers in places this
      // code doesn't parse, so they are refused rather than copied with stale references.
      error = "the movie to insert uses tag " + std::to_string(t.code) + ", whose characters cannot be moved";
      return false;
    }
    definitions_.push_back(std::move(moved));
    return true;
  }

  bool MoveControl(SwfTag& t, std::string& error) {
    if (t.code == PlaceObject || t.code == PlaceObject2 || t.code == PlaceObject3) {
      SwfPlaceObject2 p;
      if (!ParseAnyPlacement(t, p)) {
        error = "the movie holds a damaged placement";
        return false;
      }
      uint16_t id;
      // A placement without a character only changes what is already at its depth, so it has no
      // number to patch.
      if (p.Has(SwfPlaceObject2::HasCharacter)) {
        if (!Renumbered(p.characterId, id, error)) return false;
        SetU16At(t.body, p.characterOffset, id);
      }
      return true;
    }
    if (t.code == RemoveObject) {
      uint16_t id;
      if (t.body.size() < 2) {
        error = "the movie holds a damaged removal";
        return false;
      }
      if (!Renumbered(U16At(t.body, 0), id, error)) return false;
      SetU16At(t.body, 0, id);
      return true;
    }
    // These tags hold no character number; RemoveObject2, unlike RemoveObject, names a depth
    // alone.
    if (t.code == RemoveObject2 || t.code == FrameLabel || t.code == DoAction) return true;
    error = "the movie to insert uses tag " + std::to_string(t.code) + " on its timeline, which cannot be moved";
    return false;
  }

  const SwfFile& movie_;
  uint16_t nextId_;
  std::map<uint16_t, uint16_t> ids_;
  std::vector<SwfTag> definitions_;
  std::vector<SwfTag> controls_;
  std::optional<SwfTag> jpegTables_;
};

// The matrix that shows the movie's stage centred in `box`, as large as fits.
SwfTag FittedPlacement(const SwfFile& movie, const TBox& box, uint16_t id) {
  const double w = movie.frameSize.xMax - movie.frameSize.xMin, h = movie.frameSize.yMax - movie.frameSize.yMin;
  double scale = 1.0, tx = 0, ty = 0;
  if (!box.Empty() && w > 0 && h > 0) {
    scale = std::min((box.xMax - box.xMin) / w, (box.yMax - box.yMin) / h);
    tx = box.xMin + ((box.xMax - box.xMin) - w * scale) / 2 - movie.frameSize.xMin * scale;
    ty = box.yMin + ((box.yMax - box.yMin) - h * scale) / 2 - movie.frameSize.yMin * scale;
  }
  SwfPlaceObject2 record;
  record.depth = 1;
  record.characterId = id;
  record.flags = SwfPlaceObject2::HasCharacter | SwfPlaceObject2::HasMatrix;
  const auto fixed = static_cast<int32_t>(std::lround(scale * 65536.0));
  // At exactly 1.0 in 16.16 the scale is left out of the matrix.
  record.matrix.hasScale = fixed != 65536;
  record.matrix.scaleX = record.matrix.scaleY = fixed;
  record.matrix.translateX = static_cast<int32_t>(std::lround(tx));
  record.matrix.translateY = static_cast<int32_t>(std::lround(ty));
  return record.Tag();
}

// Prefixes the reason with the file it concerns, as the two inputs go through the same reader.
bool ReadBoth(const std::vector<uint8_t>& templ, const std::vector<uint8_t>& movie, SwfFile& t, SwfFile& m,
              std::string& error) {
  if (!ReadSwf(templ, t, error)) {
    error = "template: " + error;
    return false;
  }
  if (!ReadSwf(movie, m, error)) {
    error = "movie: " + error;
    return false;
  }
  // A movie without a picture would put an empty turntable into the template.
  if (std::none_of(m.tags.begin(), m.tags.end(), [](const SwfTag& tag) { return IsBitmap(tag.code); })) {
    error = "movie: it holds no pictures";
    return false;
  }
  return true;
}

}  // namespace

// PlaceObject is left out because it can't carry a name. The outputs are untouched on false; when
// hasCharacter comes back false, characterId is not a number the record gave.
bool PlacedInstance(const SwfTag& tag, std::string& name, uint16_t& characterId, bool& hasCharacter) {
  SwfPlaceObject2 p;
  if ((tag.code != PlaceObject2 && tag.code != PlaceObject3) || !ParsePlaceObject2(tag, p)) return false;
  name = p.name, characterId = p.characterId, hasCharacter = p.Has(SwfPlaceObject2::HasCharacter);
  return true;
}

// Returns false with a reason in error and writes out only once the whole result is built, so a
// failure leaves the caller's bytes alone.
bool CombineSwf(const std::vector<uint8_t>& templ, const std::string& instance, const std::vector<uint8_t>& movie,
                std::vector<uint8_t>& out, std::string& error) {
  SwfFile t, m;
  if (!ReadBoth(templ, movie, t, m, error)) return false;
  const TTemplateIndex index(t);
  uint16_t target = 0;
  if (!index.FindInstance(t.tags, instance, target)) {
    error = "the template has no instance named '" + instance + "'";
    return false;
  }
  const auto definition = index.Definition(target);
  if (!definition) {
    error = "the template does not define character " + std::to_string(target) + " that '" + instance + "' shows";
    return false;
  }
  // Keeps the movie's pace when the template runs at a multiple of its rate.
  const int repeat =
      m.frameRate == 0 ? 1 : std::max(1, static_cast<int>(std::lround(double(t.frameRate) / m.frameRate)));
  // A highest number of 0xFFFF wraps the start to 0, so the next line tests for it before Run is
  // tried.
  TMovieMover mover(m, static_cast<uint16_t>(index.MaxId() + 1));
  if (index.MaxId() == 0xFFFF || !mover.Run(repeat, error)) {
    // Run reports its own failures; an empty reason points to the exhausted number range.
    if (error.empty()) error = "the template leaves no character number free";
    return false;
  }
  if (mover.JpegTablesTag() &&
      std::any_of(t.tags.begin(), t.tags.end(), [](const SwfTag& x) { return x.code == JpegTables; })) {
    error = "both movies carry shared JPEG tables; only one set is allowed in a movie";
    return false;
  }
  const uint16_t timelineId = mover.NextId();
  if (timelineId == 0 || timelineId == 0xFFFF) {
    error = "the two movies together hold more characters than a movie can number";
    return false;
  }
  // Measured on the old definition, which the wrapper sprite is about to replace.
  const TBox area = index.Bounds(target);
  std::vector<SwfTag> replacement;
  // The order matters: tables before the pictures that need them, definitions before the timeline
  // that places them, and the timeline before the wrapper. The wrapper reuses the target's number,
  // so other placements of that character in the template show the movie too.
  if (mover.JpegTablesTag()) replacement.push_back(*mover.JpegTablesTag());
  for (const SwfTag& d : mover.Definitions()) replacement.push_back(d);
  replacement.push_back(mover.TimelineSprite(timelineId));
  replacement.push_back(TMovieMover::SpriteOf(target, 1, {FittedPlacement(m, area, timelineId), SwfTag::Of(ShowFrame)}));

  SwfFile result = t;
  result.signature = "FWS";
  // Sprites and PlaceObject2 exist from SWF 3 on, so the version never goes below that.
  result.version = std::max<uint8_t>({t.version, m.version, 3});
  result.tags.clear();
  // The replacement goes in exactly where the old definition stood, so it still comes before the
  // template's later uses of that character.
  for (size_t i = 0; i < t.tags.size(); ++i) {
    if (i == *definition)
      result.tags.insert(result.tags.end(), replacement.begin(), replacement.end());
    else
      result.tags.push_back(t.tags[i]);
  }
  out = result.Bytes();
  return true;
}

}  // namespace kav
