/*
 * Turns the bytes of a movie into a header record and a flat list of tags, and decodes three kinds
 * of tag body on request. A path is read into a byte vector, whose body is inflated if the
 * signature says so; the frame header is then parsed and the rest goes to ReadTags, which
 * ParseDefineSprite uses again for a sprite's nested list. A TBitReader cursor does the bounds
 * checks for these parsers, and its byte reads first drop the rest of a half-read byte. A failed
 * read returns at once, so an output may then be partly filled.
 */
#include "swf/SwfReader.h"

#include <fstream>
#include <iterator>

#include <zlib.h>

namespace kav {

// Bits are taken from the top of each byte: with 0xA0 next, asking for 3 gives binary 101, which
// is 5. A width of 0 succeeds with 0 even at the end of the data. On failure the bits already
// taken stay consumed.
bool TBitReader::GetBits(int n, uint32_t& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (pos_ >= size_) return false;
    const uint8_t byte = data_[pos_];
    out = (out << 1) | ((byte >> (7 - bit_)) & 1);
    // Marks the current byte as begun, so Position() counts it as used and Align() steps over it.
    // It is cleared with the eighth bit because pos_ has then moved on already, and Align() would
    // otherwise lose a whole byte.
    bitPending_ = true;
    if (++bit_ == 8) {
      bit_ = 0;
      ++pos_;
      bitPending_ = false;
    }
  }
  return true;
}

bool TBitReader::GetSBits(int n, int32_t& out) {
  uint32_t u;
  if (!GetBits(n, u)) return false;
  // Copies the sign bit upwards: 5 bits 11101 are 29, bit 4 is set, and filling the higher bits
  // gives -3. Widths 0 and 32 are left out because the shifts would be undefined or there is
  // nothing to fill.
  if (n > 0 && n < 32 && (u & (1u << (n - 1)))) u |= ~((1u << n) - 1);
  out = static_cast<int32_t>(u);
  return true;
}

bool TBitReader::GetU8(uint8_t& v) {
  Align();
  if (pos_ + 1 > size_) return false;
  v = data_[pos_++];
  return true;
}

bool TBitReader::GetU16(uint16_t& v) {
  Align();
  if (pos_ + 2 > size_) return false;
  // Bytes are stored low byte first: 34 12 reads as 0x1234.
  v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool TBitReader::GetU32(uint32_t& v) {
  Align();
  if (pos_ + 4 > size_) return false;
  v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<size_t>(i)];
  pos_ += 4;
  return true;
}

// One 5-bit width serves all four fields. With width 15 the record is 5 + 4 × 15 = 65 bits, and
// Align() rounds that up to 9 bytes.
bool ReadRect(TBitReader& r, SwfRect& rect) {
  uint32_t n;
  if (!r.GetBits(5, n)) return false;
  rect.nBits = static_cast<int>(n);
  bool ok = r.GetSBits(rect.nBits, rect.xMin) && r.GetSBits(rect.nBits, rect.xMax) &&
            r.GetSBits(rect.nBits, rect.yMin) && r.GetSBits(rect.nBits, rect.yMax);
  r.Align();
  return ok;
}

// Scale and rotation are each present only behind a flag bit, with a width of their own. Values
// are kept as the raw integers of the file, and parts that are absent leave the fields of `m` as
// they were.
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
  // Width 0 means no translation follows. A matrix with no parts is thus 1 + 1 + 5 bits, one byte
  // after Align().
  if (n > 0 && !(r.GetSBits(static_cast<int>(n), m.translateX) && r.GetSBits(static_cast<int>(n), m.translateY)))
    return false;
  r.Align();
  return true;
}

namespace {

// Inflates a "CWS" file's body behind its 8 plain bytes, to the length the header gives.
bool Inflate(const std::vector<uint8_t>& bytes, uint32_t fileLength, std::vector<uint8_t>& plain, std::string& error) {
  // The lower bound keeps fileLength - 8 from wrapping round; the upper one limits what a header
  // can make the resize below allocate.
  if (fileLength < 8 || fileLength > MaxSwfLength) {
    error = "compressed movie claims an impossible length";
    return false;
  }
  plain.assign(bytes.begin(), bytes.begin() + 8);
  plain.resize(fileLength);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "cannot start decompression";
    return false;
  }
  z.next_in = const_cast<Bytef*>(bytes.data() + 8);
  z.avail_in = static_cast<uInt>(bytes.size() - 8);
  z.next_out = plain.data() + 8;
  z.avail_out = fileLength - 8;
  // The output buffer already has its full size, so one call with Z_FINISH does the whole job.
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = 8 + z.total_out;
  inflateEnd(&z);
  // A full buffer with the stream still unfinished is accepted: what exceeds the header's length
  // is dropped. Running out of input before the buffer is full is an error.
  if (rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
    error = "compressed data is damaged or truncated";
    return false;
  }
  // A stream may end early: with a claimed 108 bytes and 60 inflated, 68 remain, so the zero
  // filling is not parsed as tags.
  plain.resize(produced);
  return true;
}

}  // namespace

bool ReadTags(const uint8_t* data, size_t size, size_t baseOffset, std::vector<SwfTag>& tags, std::string& error) {
  TBitReader r(data, size);
  while (r.Remaining() > 0) {
    SwfTag tag;
    uint16_t codeAndLength;
    if (!r.GetU16(codeAndLength)) {
      error = "truncated tag header";
      return false;
    }
    // The upper 10 bits are the code and the lower 6 the length: 0x0243 is code 9 with 3 bytes.
    // Length 63 is the mark for a 32-bit length behind it, so a body of exactly 63 bytes needs the
    // long form.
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
    if (tag.length > r.Remaining()) {
      error = "tag " + std::to_string(tag.code) + " runs past the end of the data";
      return false;
    }
    tag.body.assign(data + at, data + at + tag.length);
    r.Skip(tag.length);
    const bool end = tag.code == 0;
    tags.push_back(std::move(tag));
    // The End tag itself is kept in the list. Data that stops on a tag boundary without one is
    // accepted too.
    if (end) break;
  }
  return true;
}

bool ReadSwf(const std::vector<uint8_t>& input, SwfFile& out, std::string& error) {
  out = SwfFile{};
  if (input.size() < 8) {
    error = "file too short";
    return false;
  }
  out.signature.assign(input.begin(), input.begin() + 3);
  if (out.signature != "FWS" && out.signature != "CWS") {
    error = "not a SWF movie (plain or zlib-compressed)";
    return false;
  }
  out.version = input[3];
  // The top byte is widened before its shift, since as an int a value of 0x80 or more would reach
  // the sign bit.
  out.fileLength = static_cast<uint32_t>(input[4] | (input[5] << 8) | (input[6] << 16)) |
                   (static_cast<uint32_t>(input[7]) << 24);
  std::vector<uint8_t> plain;
  if (out.signature == "CWS" && !Inflate(input, out.fileLength, plain, error)) return false;
  const std::vector<uint8_t>& bytes = out.signature == "CWS" ? plain : input;
  TBitReader r(bytes.data(), bytes.size());
  r.Skip(8);
  if (!ReadRect(r, out.frameSize) || !r.GetU16(out.frameRate) || !r.GetU16(out.frameCount)) {
    error = "truncated header";
    return false;
  }
  // Offsets count from the start of `bytes`, so for a compressed movie they are positions in the
  // inflated data.
  out.headerSize = r.Position();
  return ReadTags(bytes.data() + out.headerSize, bytes.size() - out.headerSize, out.headerSize, out.tags, error);
}

bool ReadSwfFile(const std::string& path, SwfFile& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadSwf(bytes, out, error);
}

// Reads just the front of the body; the character id is there if bit 0x02 is set, and what follows
// it stays unread.
bool ParsePlaceObject2(const SwfTag& tag, SwfPlaceObject2& out) {
  TBitReader r(tag.body.data(), tag.body.size());
  if (!r.GetU8(out.flags) || !r.GetU16(out.depth)) return false;
  if ((out.flags & 0x02) && !r.GetU16(out.characterId)) return false;
  return true;
}

bool ParseDefineSprite(const SwfTag& tag, SwfSprite& out, std::string& error) {
  if (tag.code != 39 || tag.body.size() < 4) {
    error = "not a sprite definition";
    return false;
  }
  out.spriteId = static_cast<uint16_t>(tag.body[0] | (tag.body[1] << 8));
  out.frameCount = static_cast<uint16_t>(tag.body[2] | (tag.body[3] << 8));
  out.tags.clear();
  // Adding 4 for the id and frame count keeps the nested offsets relative to the whole movie, like
  // the outer ones.
  return ReadTags(tag.body.data() + 4, tag.body.size() - 4, tag.offset + 4, out.tags, error);
}

// Fills and edges are appended and `ended` is not reset, so `out` should be fresh.
bool ParseDefineShape(const SwfTag& tag, SwfDefineShape& out) {
  TBitReader r(tag.body.data(), tag.body.size());
  uint8_t count8;
  if (!r.GetU16(out.shapeId) || !ReadRect(r, out.bounds) || !r.GetU8(count8)) return false;
  uint16_t fillCount = count8;
  // A count of 255 announces a 16-bit count instead.
  if (count8 == 0xFF && !r.GetU16(fillCount)) return false;
  for (int i = 0; i < fillCount; ++i) {
    SwfDefineShape::Fill fill;
    if (!r.GetU8(fill.type)) return false;
    if (fill.type < 0x40 || fill.type > 0x43) return false;  // only bitmap fills are written here
    if (!r.GetU16(fill.bitmapId) || !ReadMatrix(r, fill.matrix)) return false;
    out.fills.push_back(fill);
  }
  if (!r.GetU8(out.lineStyles) || out.lineStyles != 0) return false;
  uint32_t fillBits, lineBits;
  if (!r.GetBits(4, fillBits) || !r.GetBits(4, lineBits)) return false;
  // Each turn uses up at least one bit, so the loop stops at the end record or when the data runs
  // out.
  for (;;) {
    uint32_t type;
    if (!r.GetBits(1, type)) return false;
    if (type == 0) {
      uint32_t flags;
      if (!r.GetBits(5, flags)) return false;
      if (flags == 0) {
        out.ended = true;
        return true;
      }
      if (flags & 0x10) return false;  // new styles are never written here
      if (flags & 0x01) {
        uint32_t n;
        if (!r.GetBits(5, n) || !r.GetSBits(static_cast<int>(n), out.moveX) ||
            !r.GetSBits(static_cast<int>(n), out.moveY))
          return false;
      }
      // Fields follow in the order of the stream: move, first fill, second fill, line. The two
      // that are not kept must still be read, or later bits would shift.
      uint32_t v;
      if ((flags & 0x02) && !r.GetBits(static_cast<int>(fillBits), v)) return false;
      if ((flags & 0x04) && !r.GetBits(static_cast<int>(fillBits), out.fillStyle1)) return false;
      if ((flags & 0x08) && !r.GetBits(static_cast<int>(lineBits), v)) return false;
      continue;
    }
    uint32_t straight, numBits, general;
    if (!r.GetBits(1, straight) || straight != 1 || !r.GetBits(4, numBits) || !r.GetBits(1, general)) return false;
    // The stored width is two less than the real one, so 0 to 15 mean 2 to 17 bits.
    const int n = static_cast<int>(numBits) + 2;
    SwfShapeEdge edge;
    if (general) {
      if (!r.GetSBits(n, edge.dx) || !r.GetSBits(n, edge.dy)) return false;
    } else {
      uint32_t vertical;
      int32_t d;
      if (!r.GetBits(1, vertical) || !r.GetSBits(n, d)) return false;
      (vertical ? edge.dy : edge.dx) = d;
    }
    out.edges.push_back(edge);
  }
}

}  // namespace kav
