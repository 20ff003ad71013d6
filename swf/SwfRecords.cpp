/*
 * Converts SWF records between typed structs and tag bodies, in both directions. Reading splits
 * bytes into tags with ReadTags, then a Parse function walks one body field by field and returns
 * false as soon as data runs out or a form is not supported. Writing fills a tag's own body
 * through TBitsEngine, and the length is set once the body is finished. Shapes need the most care:
 * style indices have widths that hold only until a style change brings new styles, so both
 * directions must handle the records strictly in order.
 */
#include "swf/SwfRecords.h"

#include <algorithm>

namespace kav {

namespace {

// The closing zero is consumed but not kept. A string that the end of the body cuts off is an
// error, even though `s` then holds its beginning.
bool ReadString(TBitReader& r, std::string& s) {
  s.clear();
  for (uint8_t c; r.GetU8(c);) {
    if (c == 0) return true;
    s.push_back(static_cast<char>(c));
  }
  return false;
}

void PutString(TBitsEngine& be, const std::string& s) {
  be.PutBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  be.PutByte(0);
}

// The values are read only to get past them, four for each group present. With both groups and n =
// 9 that is 6 + 8 × 9 = 78 bits, so the next field starts after 10 bytes.
bool SkipColorTransformWithAlpha(TBitReader& r) {
  uint32_t hasAdd, hasMult, n;
  if (!r.GetBits(1, hasAdd) || !r.GetBits(1, hasMult) || !r.GetBits(4, n)) return false;
  int32_t v;
  for (uint32_t i = 0; i < 4 * (hasAdd + hasMult); ++i)
    if (!r.GetSBits(static_cast<int>(n), v)) return false;
  r.Align();
  return true;
}

// Colours take four bytes in the third shape tag and three in the others, where the reader sets
// alpha to 255.
bool WithAlpha(uint16_t code) { return code == SwfDefineShape3; }

void PutColor(TBitsEngine& be, const SwfRgba& c, bool alpha) {
  be.PutByte(c.r), be.PutByte(c.g), be.PutByte(c.b);
  if (alpha) be.PutByte(c.a);
}

bool ReadColor(TBitReader& r, SwfRgba& c, bool alpha) {
  if (!r.GetU8(c.r) || !r.GetU8(c.g) || !r.GetU8(c.b)) return false;
  c.a = 255;
  return !alpha || r.GetU8(c.a);
}

// A style array's count: one byte, or 0xFF and a word (not in the first shape tag).
void PutCount(TBitsEngine& be, size_t n) {
  // 254 still fits in the single byte. 255 is the escape value itself, so it takes the long form:
  // 0xFF followed by the word 255.
  if (n < 255) {
    be.PutByte(static_cast<uint8_t>(n));
  } else {
    be.PutByte(0xFF);
    be.PutWord(static_cast<uint16_t>(n));
  }
}

bool ReadCount(TBitReader& r, uint16_t code, uint16_t& n) {
  uint8_t small;
  if (!r.GetU8(small)) return false;
  n = small;
  // In the first shape tag 0xFF simply means 255 entries, and `n` keeps that value.
  return small != 0xFF || code == SwfDefineShape1 || r.GetU16(n);
}

void PutStyles(TBitsEngine& be, uint16_t code, const std::vector<SwfFillStyle>& fills,
               const std::vector<SwfLineStyle>& lines) {
  PutCount(be, fills.size());
  for (const SwfFillStyle& fill : fills) {
    be.PutByte(fill.type);
    if (fill.IsBitmap()) {
      be.PutWord(fill.bitmapId);
      fill.matrix.Write(be);
    } else {
      PutColor(be, fill.color, WithAlpha(code));
    }
  }
  PutCount(be, lines.size());
  for (const SwfLineStyle& line : lines) {
    be.PutWord(line.width);
    PutColor(be, line.color, WithAlpha(code));
  }
}

// Appends to both arrays, so callers pass them empty. A fill of another type cannot be stepped
// over, since its length is not known here, and everything behind it would be misread; it
// therefore fails the whole shape.
bool ReadStyles(TBitReader& r, uint16_t code, std::vector<SwfFillStyle>& fills, std::vector<SwfLineStyle>& lines) {
  uint16_t n;
  if (!ReadCount(r, code, n)) return false;
  for (int i = 0; i < n; ++i) {
    SwfFillStyle fill;
    if (!r.GetU8(fill.type)) return false;
    if (fill.IsBitmap()) {
      if (!r.GetU16(fill.bitmapId) || !ReadMatrix(r, fill.matrix)) return false;
    } else if (fill.type == SwfFillStyle::Solid) {
      if (!ReadColor(r, fill.color, WithAlpha(code))) return false;
    } else {
      return false;  // gradients: none of ours
    }
    fills.push_back(fill);
  }
  if (!ReadCount(r, code, n)) return false;
  for (int i = 0; i < n; ++i) {
    SwfLineStyle line;
    if (!r.GetU16(line.width) || !ReadColor(r, line.color, WithAlpha(code))) return false;
    lines.push_back(line);
  }
  return true;
}

// The bits that one fill index and one line index take. Index 0 means no style and the first style
// is 1, so the width must hold the count itself, not the count less one: four styles need 3 bits.
struct TStyleBits {
  int fill = 0, line = 0;
  static TStyleBits For(size_t fills, size_t lines) {
    return {UnsignedBitCount(static_cast<uint32_t>(fills)), UnsignedBitCount(static_cast<uint32_t>(lines))};
  }
};

// The values of one edge share a single width, that of the largest. It is stored less 2 in four
// bits, which is why n starts at 2, and ParseDefineShape adds the 2 back. The field ends at 15, so
// deltas must fit in 17 bits with their sign, from -65536 to 65535.
void PutEdge(TBitsEngine& be, const SwfShapeRecord& e) {
  if (e.kind == SwfShapeRecord::Kind::CurvedEdge) {
    const int n = std::max({SignedBitCount(e.dx), SignedBitCount(e.dy), SignedBitCount(e.anchorDx),
                            SignedBitCount(e.anchorDy), 2});
    be.PutBit(true), be.PutBit(false);
    be.PutBits(n - 2, 4);
    for (int32_t v : {e.dx, e.dy, e.anchorDx, e.anchorDy}) be.PutBits(v, n);
    return;
  }
  // A shape that is written and read back therefore lists fewer records if it held such edges.
  if (e.dx == 0 && e.dy == 0) return;  // no edge at all
  const int n = std::max({SignedBitCount(e.dx), SignedBitCount(e.dy), 2});
  be.PutBit(true), be.PutBit(true);  // an edge, straight
  be.PutBits(n - 2, 4);
  // A line along an axis leaves out the delta that is zero and gives its direction in one bit
  // instead. For dx = 0 and dy = 20 the bits are 0 for not general, 1 for vertical, then 20 once.
  if (e.dx != 0 && e.dy != 0) {
    be.PutBit(true);  // a general line
    be.PutBits(e.dx, n);
    be.PutBits(e.dy, n);
  } else {
    be.PutBit(false);
    const bool vertical = e.dx == 0;
    be.PutBit(vertical);
    be.PutBits(vertical ? e.dy : e.dx, n);
  }
}

// `bits` goes in and out: this record's own indices use the current widths, and new styles replace
// them for the records that follow.
void PutStyleChange(TBitsEngine& be, uint16_t code, const SwfShapeRecord& s, TStyleBits& bits) {
  // Styles without bits to index them cannot be chosen; without any flag the
  // record would read as the end, so it moves instead.
  const bool fill0 = s.fill0 && (bits.fill > 0 || s.newStyles);
  const bool fill1 = s.fill1 && (bits.fill > 0 || s.newStyles);
  const bool line = s.line && (bits.line > 0 || s.newStyles);
  const bool moveTo = s.moveTo || !(fill0 || fill1 || line || s.newStyles);
  // A zero bit marks a record that is no edge. The flags follow from the highest, new styles at
  // 0x10 down to the move at 0x01, and must match the masks in ParseDefineShape. The fields they
  // announce come in the reverse order, the move first.
  be.PutBit(false);
  be.PutBit(s.newStyles);
  be.PutBit(line);
  be.PutBit(fill1);
  be.PutBit(fill0);
  be.PutBit(moveTo);
  if (moveTo) {
    const int n = std::max(SignedBitCount(s.moveX), SignedBitCount(s.moveY));
    be.PutBits(n, 5);
    be.PutBits(s.moveX, n);
    be.PutBits(s.moveY, n);
  }
  if (fill0) be.PutBits(*s.fill0, bits.fill);
  if (fill1) be.PutBits(*s.fill1, bits.fill);
  if (line) be.PutBits(*s.line, bits.line);
  if (s.newStyles) {
    // Style arrays start on a whole byte, and the reader aligns at the same point. The two widths
    // written after them count from the next record on.
    be.FlushBits();
    PutStyles(be, code, s.fills, s.lines);
    bits = TStyleBits::For(s.fills.size(), s.lines.size());
    be.PutBits(bits.fill, 4);
    be.PutBits(bits.line, 4);
  }
}

}  // namespace

// The length is that of the body given here. Code that fills the body afterwards, as the Tag()
// methods below do, has to set it again.
SwfTag SwfTag::Of(uint16_t code, std::vector<uint8_t> body) {
  SwfTag tag;
  tag.code = code;
  tag.body = std::move(body);
  tag.length = static_cast<uint32_t>(tag.body.size());
  return tag;
}

SwfRect SwfRect::Of(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SwfRect r;
  r.xMin = std::min(left, right), r.xMax = std::max(left, right);
  r.yMin = std::min(top, bottom), r.yMax = std::max(top, bottom);
  return r;
}

SwfShapeRecord SwfShapeRecord::Move(int32_t x, int32_t y) {
  SwfShapeRecord r;
  r.kind = Kind::StyleChange;
  r.moveTo = true;
  r.moveX = x, r.moveY = y;
  return r;
}

SwfShapeRecord SwfShapeRecord::Line(int32_t dx, int32_t dy) {
  SwfShapeRecord r;
  r.kind = Kind::StraightEdge;
  r.dx = dx, r.dy = dy;
  return r;
}

SwfTag SwfDefineShape::Tag() const {
  SwfTag tag = SwfTag::Of(code);
  TBitsEngine be(tag.body);
  be.PutWord(shapeId);
  bounds.Write(be);
  PutStyles(be, code, fills, lines);
  TStyleBits bits = TStyleBits::For(fills.size(), lines.size());
  be.PutBits(bits.fill, 4);
  be.PutBits(bits.line, 4);
  for (const SwfShapeRecord& record : records) {
    switch (record.kind) {
      case SwfShapeRecord::Kind::StyleChange: PutStyleChange(be, code, record, bits); break;
      case SwfShapeRecord::Kind::StraightEdge:
      case SwfShapeRecord::Kind::CurvedEdge: PutEdge(be, record); break;
      case SwfShapeRecord::Kind::End: break;  // written once, below
    }
  }
  // The end record is six zero bits: the bit for no edge and five clear flags. The flush completes
  // the last byte, so the length can be taken only after it.
  be.PutBits(0, 6);
  be.FlushBits();
  tag.length = static_cast<uint32_t>(tag.body.size());
  return tag;
}

// Pen moves and curves are left out without a trace, so the deltas describe the whole outline only
// when it is one run of straight lines.
std::vector<std::pair<int32_t, int32_t>> SwfDefineShape::Edges() const {
  std::vector<std::pair<int32_t, int32_t>> edges;
  for (const SwfShapeRecord& r : records)
    if (r.kind == SwfShapeRecord::Kind::StraightEdge) edges.emplace_back(r.dx, r.dy);
  return edges;
}

// The result points into `records`: it holds only as long as the shape lives and the list is not
// changed. Null means that there is no style change.
const SwfShapeRecord* SwfDefineShape::FirstStyleChange() const {
  for (const SwfShapeRecord& r : records)
    if (r.kind == SwfShapeRecord::Kind::StyleChange) return &r;
  return nullptr;
}

// Looks only at the styles the shape starts with, not at those that a style change brings. The
// pointer has the same limits as that of FirstStyleChange.
const SwfFillStyle* SwfDefineShape::FirstBitmapFill() const {
  for (const SwfFillStyle& f : fills)
    if (f.IsBitmap()) return &f;
  return nullptr;
}

SwfTag SwfPlaceObject2::Tag() const {
  SwfTag tag = SwfTag::Of(SwfPlaceObject2Code);
  TBitsEngine be(tag.body);
  // A flag without its field would shift everything behind it, so the flags of fields not written
  // here are cleared. Flags 0x36 (name, ratio, matrix, character) go out as 0x26, without the
  // ratio.
  const uint8_t written = flags & (HasName | HasMatrix | HasCharacter | Move);
  be.PutByte(written);
  be.PutWord(depth);
  if (written & HasCharacter) be.PutWord(characterId);
  if (written & HasMatrix) matrix.Write(be);
  if (written & HasName) PutString(be, name);
  tag.length = static_cast<uint32_t>(tag.body.size());
  return tag;
}

SwfTag SwfSprite::Tag() const {
  SwfTag tag = SwfTag::Of(SwfDefineSprite);
  TBitsEngine be(tag.body);
  be.PutWord(spriteId);
  be.PutWord(frameCount);
  bool ended = false;
  for (const SwfTag& t : tags) {
    WriteTagRecord(be, t.code, t.body);  // inside a sprite, the shortest header each takes
    // Assigns and tests in one step. Tags listed behind an end tag are dropped, and `ended`
    // prevents a second end tag below.
    if ((ended = t.code == SwfEnd)) break;
  }
  if (!ended) WriteTagRecord(be, SwfEnd, {});
  tag.length = static_cast<uint32_t>(tag.body.size());
  return tag;
}

SwfTag SwfDefineBits::Tag() const {
  SwfTag tag = SwfTag::Of(code);
  TBitsEngine be(tag.body);
  be.PutWord(characterId);
  be.PutBytes(data.data(), data.size());
  tag.length = static_cast<uint32_t>(tag.body.size());
  return tag;
}

std::vector<uint8_t> SwfFile::Bytes() const {
  std::vector<uint8_t> out = {'F', 'W', 'S', version, 0, 0, 0, 0};
  TBitsEngine be(out);
  frameSize.Write(be);
  be.PutWord(frameRate);
  be.PutWord(frameCount);
  bool ended = false;
  for (const SwfTag& t : tags) {
    t.Write(be);
    if ((ended = t.code == SwfEnd)) break;
  }
  // An end tag has code 0 and length 0, so its whole record is one zero word.
  if (!ended) be.PutWord(0);
  const auto length = static_cast<uint32_t>(out.size());
  // The length covers the entire file, so its four bytes stay zero until the size is known. It
  // goes in low byte first: 300, or 0x12C, becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

bool ReadRect(TBitReader& r, SwfRect& rect) {
  uint32_t n;
  if (!r.GetBits(5, n)) return false;
  rect.nBits = static_cast<int>(n);
  // One width serves all four values, and both x values come before the y values, unlike the
  // corner order of Of. At 15 bits each the rectangle takes 5 + 60 = 65 bits, so 9 bytes once
  // aligned.
  bool ok = r.GetSBits(rect.nBits, rect.xMin) && r.GetSBits(rect.nBits, rect.xMax) &&
            r.GetSBits(rect.nBits, rect.yMin) && r.GetSBits(rect.nBits, rect.yMax);
  r.Align();
  return ok;
}

// Parts that are absent leave their fields in `m` untouched, so callers pass a fresh matrix. A
// scale of 0 with hasScale false means no scaling, not a size of zero, so the flag must be looked
// at first.
bool ReadMatrix(TBitReader& r, SwfMatrix& m) {
  uint32_t flag, n;
  if (!r.GetBits(1, flag)) return false;
  m.hasScale = flag;
  if (m.hasScale && !(r.GetBits(5, n) && r.GetSBits(static_cast<int>(n), m.scaleX) &&
                      r.GetSBits(static_cast<int>(n), m.scaleY)))
    return false;
  if (!r.GetBits(1, flag)) return false;
  m.hasRotate = flag;
  if (m.hasRotate && !(r.GetBits(5, n) && r.GetSBits(static_cast<int>(n), m.rotate0) &&
                       r.GetSBits(static_cast<int>(n), m.rotate1)))
    return false;
  if (!r.GetBits(5, n)) return false;
  // The translation has no flag of its own; a width of 0 says that there is none.
  if (n > 0 && !(r.GetSBits(static_cast<int>(n), m.translateX) && r.GetSBits(static_cast<int>(n), m.translateY)))
    return false;
  r.Align();
  return true;
}

// Appends to `tags`, and on failure the tags read so far remain there. Data that stops exactly
// between two tags is accepted without an end tag; bytes behind an end tag are ignored.
bool ReadTags(const uint8_t* data, size_t size, size_t baseOffset, std::vector<SwfTag>& tags, std::string& error) {
  TBitReader r(data, size);
  while (r.Remaining() > 0) {
    SwfTag tag;
    uint16_t codeAndLength;
    if (!r.GetU16(codeAndLength)) {
      error = "truncated tag header";
      return false;
    }
    // The code is in the upper 10 bits and the length in the lower 6: 0x0243 is code 9 with 3
    // bytes. A length of 63 means that the real one follows in 32 bits, and longHeader lets Write
    // repeat that form.
    tag.code = codeAndLength >> 6;
    tag.length = codeAndLength & 0x3F;
    if (tag.length == 0x3F) {
      tag.longHeader = true;
      if (!r.GetU32(tag.length)) {
        error = "truncated long tag header";
        return false;
      }
    }
    const size_t at = r.Position();
    tag.offset = baseOffset + at;
    // Checked before the copy, so a length from the file can neither read past the data nor ask
    // for more memory than the data itself takes.
    if (tag.length > r.Remaining()) {
      error = "tag " + std::to_string(tag.code) + " runs past the end of the data";
      return false;
    }
    tag.body.assign(data + at, data + at + tag.length);
    r.Skip(tag.length);
    const bool end = tag.code == SwfEnd;
    tags.push_back(std::move(tag));
    if (end) break;
  }
  return true;
}

// The fields have a fixed order and each is there only if its flag is set, so even unwanted ones
// must be passed to reach the name. Reading stops behind the name; clip data is left alone.
bool ParsePlaceObject2(const SwfTag& tag, SwfPlaceObject2& out) {
  out = SwfPlaceObject2{};
  out.code = tag.code;
  TBitReader r(tag.body.data(), tag.body.size());
  if (!r.GetU8(out.flags)) return false;
  if (tag.code == SwfPlaceObject3Code && !r.GetU8(out.flags3)) return false;
  if (!r.GetU16(out.depth)) return false;
  // For PlaceObject2 flags3 stays 0, so neither condition can hold.
  const bool hasClassName = (out.flags3 & 0x08) || ((out.flags3 & 0x10) && out.Has(SwfPlaceObject2::HasCharacter));
  if (tag.code == SwfPlaceObject3Code && hasClassName && !ReadString(r, out.className)) return false;
  // Depends on what came before: 3 in a PlaceObject2, 4 in a PlaceObject3 without a class name,
  // and further on with one. It is set even when no character follows.
  out.characterOffset = r.Position();
  if (out.Has(SwfPlaceObject2::HasCharacter) && !r.GetU16(out.characterId)) return false;
  if (out.Has(SwfPlaceObject2::HasMatrix) && !ReadMatrix(r, out.matrix)) return false;
  if (out.Has(SwfPlaceObject2::HasColorTransform) && !SkipColorTransformWithAlpha(r)) return false;
  if (out.Has(SwfPlaceObject2::HasRatio) && !r.GetU16(out.ratio)) return false;
  if (out.Has(SwfPlaceObject2::HasName) && !ReadString(r, out.name)) return false;
  return true;
}

bool ParseDefineSprite(const SwfTag& tag, SwfSprite& out, std::string& error) {
  if (tag.code != SwfDefineSprite || tag.body.size() < 4) {
    error = "not a sprite definition";
    return false;
  }
  out.spriteId = static_cast<uint16_t>(tag.body[0] | (tag.body[1] << 8));
  out.frameCount = static_cast<uint16_t>(tag.body[2] | (tag.body[3] << 8));
  out.tags.clear();
  // The id and the frame count take the first 4 bytes. Adding them to the sprite's own offset
  // keeps the offsets of the nested tags relative to the whole file.
  return ReadTags(tag.body.data() + 4, tag.body.size() - 4, tag.offset + 4, out.tags, error);
}

bool ParseDefineShape(const SwfTag& tag, SwfDefineShape& out) {
  out = SwfDefineShape{};
  out.code = tag.code;
  TBitReader r(tag.body.data(), tag.body.size());
  if (!r.GetU16(out.shapeId) || !ReadRect(r, out.bounds) || !ReadStyles(r, tag.code, out.fills, out.lines))
    return false;
  uint32_t fillBits, lineBits;
  // These widths are taken from the file, not worked out from the style counts, and apply until a
  // style change replaces them.
  if (!r.GetBits(4, fillBits) || !r.GetBits(4, lineBits)) return false;
  // A shape of ours has a few records; a file claiming many more is no shape to show.
  for (size_t count = 0; count < 100000; ++count) {
    SwfShapeRecord record;
    uint32_t isEdge;
    if (!r.GetBits(1, isEdge)) return false;
    if (!isEdge) {
      uint32_t flags;
      if (!r.GetBits(5, flags)) return false;
      // This is the only way to succeed. A body that runs out before its end record fails, with
      // the records read so far left in `out`.
      if (flags == 0) {
        out.ended = true;
        return true;
      }
      record.kind = SwfShapeRecord::Kind::StyleChange;
      uint32_t v;
      if (flags & 0x01) {
        uint32_t n;
        record.moveTo = true;
        if (!r.GetBits(5, n) || !r.GetSBits(static_cast<int>(n), record.moveX) ||
            !r.GetSBits(static_cast<int>(n), record.moveY))
          return false;
      }
      if (flags & 0x02) {
        if (!r.GetBits(static_cast<int>(fillBits), v)) return false;
        record.fill0 = v;
      }
      if (flags & 0x04) {
        if (!r.GetBits(static_cast<int>(fillBits), v)) return false;
        record.fill1 = v;
      }
      if (flags & 0x08) {
        if (!r.GetBits(static_cast<int>(lineBits), v)) return false;
        record.line = v;
      }
      // Has to come after the three indices, which still use the old widths. The widths read here
      // apply from the next record on.
      if (flags & 0x10) {
        record.newStyles = true;
        r.Align();
        if (!ReadStyles(r, tag.code, record.fills, record.lines) || !r.GetBits(4, fillBits) ||
            !r.GetBits(4, lineBits))
          return false;
      }
      out.records.push_back(std::move(record));
      continue;
    }
    uint32_t straight, numBits;
    if (!r.GetBits(1, straight) || !r.GetBits(4, numBits)) return false;
    const int n = static_cast<int>(numBits) + 2;
    if (straight) {
      record.kind = SwfShapeRecord::Kind::StraightEdge;
      uint32_t general, vertical = 0;
      if (!r.GetBits(1, general)) return false;
      if (!general && !r.GetBits(1, vertical)) return false;
      // A general line has both deltas. Otherwise the direction bit tells which one is stored, and
      // the other keeps its 0.
      if ((general || !vertical) && !r.GetSBits(n, record.dx)) return false;
      if ((general || vertical) && !r.GetSBits(n, record.dy)) return false;
    } else {
      record.kind = SwfShapeRecord::Kind::CurvedEdge;
      if (!r.GetSBits(n, record.dx) || !r.GetSBits(n, record.dy) || !r.GetSBits(n, record.anchorDx) ||
          !r.GetSBits(n, record.anchorDy))
        return false;
    }
    out.records.push_back(record);
  }
  return false;
}

// A body of the id alone is accepted and gives empty data; the picture itself is not examined.
bool ParseDefineBits(const SwfTag& tag, SwfDefineBits& out) {
  if (tag.code != SwfDefineBitsJpeg2 || tag.body.size() < 2) return false;
  out.code = tag.code;
  out.characterId = static_cast<uint16_t>(tag.body[0] | (tag.body[1] << 8));
  out.data.assign(tag.body.begin() + 2, tag.body.end());
  return true;
}

}  // namespace kav
