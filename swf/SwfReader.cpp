/*
 * Takes a movie from raw bytes to a SwfFile in one pass. The 8 plain bytes give the signature,
 * version and length, a compressed body is inflated behind a copy of them, and a bit reader then
 * takes the frame rectangle, rate and count before ReadTags splits the rest. The bit reader's
 * methods report missing data by returning false, and ReadSwf turns that into a reason.
 */
#include "swf/SwfReader.h"

#include <fstream>
#include <iterator>

#include <zlib.h>

namespace kav {

// Bits come from the high end of each byte, so the first one read ends up highest in the result:
// three bits of 0xA0 give 101, which is 5. When the data runs out midway, the bits before that
// point are already consumed.
bool TBitReader::GetBits(int n, uint32_t& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (pos_ >= size_) return false;
    const uint8_t byte = data_[pos_];
    out = (out << 1) | ((byte >> (7 - bit_)) & 1);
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
  // Fills the bits above the field with ones when its top bit is set: with n = 4, 1110 is 14
  // unsigned and becomes -2. A 32-bit field needs no filling, and shifting by 32 would be
  // undefined.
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

namespace {

// Inflates a "CWS" file's body behind its 8 plain bytes, to the length the header gives.
bool Inflate(const std::vector<uint8_t>& bytes, uint32_t fileLength, std::vector<uint8_t>& plain, std::string& error) {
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
  const int rc = inflate(&z, Z_FINISH);
  const size_t produced = 8 + z.total_out;
  inflateEnd(&z);
  // A stream longer than the header claims fills the output and is cut there, which passes. One
  // that ends early passes too, and the resize below keeps its true length.
  if (rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_out == 0)) {
    error = "compressed data is damaged or truncated";
    return false;
  }
  plain.resize(produced);
  return true;
}

}  // namespace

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
  out.fileLength = static_cast<uint32_t>(input[4] | (input[5] << 8) | (input[6] << 16)) |
                   (static_cast<uint32_t>(input[7]) << 24);
  // A plain file shorter than its header says lost its end, though what is left may read.
  if (out.signature == "FWS" && input.size() < out.fileLength) {
    error = "the file is shorter than its header says (" + std::to_string(input.size()) + " of " +
            std::to_string(out.fileLength) + " bytes)";
    return false;
  }
  std::vector<uint8_t> plain;
  if (out.signature == "CWS" && !Inflate(input, out.fileLength, plain, error)) return false;
  const std::vector<uint8_t>& bytes = out.signature == "CWS" ? plain : input;
  TBitReader r(bytes.data(), bytes.size());
  r.Skip(8);
  if (!ReadRect(r, out.frameSize) || !r.GetU16(out.frameRate) || !r.GetU16(out.frameCount)) {
    error = "truncated header";
    return false;
  }
  // The rectangle's size varies, so the start of the tags is known only now. Passed on as the
  // base, it makes tag offsets count from the start of the uncompressed movie.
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

}  // namespace kav
