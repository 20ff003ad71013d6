#pragma once
// One axis of a separable Lanczos-3 resample, run over whole rows of an 8-bit
// picture: every output row is a weighted sum of a few input rows. The other
// axis is done by running it again on the transposed picture.
//
// The imaging library's own reduce has no origin, so a crop starting between
// pixels needed a second, interpolating pass; here the origin is part of the
// weights and every frame pixel is resampled once.
#include <cstdint>
#include <vector>

namespace kav {

// Where the output samples along one axis: output index i samples the input at
// origin + (i + 0.5) · step − 0.5 (centre convention), indices past the input's
// ends reading its edge. `reversed` numbers the input from its far end, as a
// turned picture meets it.
struct TResampleAxis {
  int inLength = 0;
  int outLength = 0;
  double origin = 0;
  double step = 1;
  bool reversed = false;
};

// Per output row: the input rows it reads and their weights, in units of
// 2^-Bits that sum to exactly one.
class TRowWeights {
 public:
  static constexpr int Bits = 14;
  static constexpr int One = 1 << Bits;
  explicit TRowWeights(const TResampleAxis& axis);
  int OutLength() const { return static_cast<int>(first_.size()) - 1; }
  // Taps of output row i: rows()[k] and weights()[k] for k in [First(i), First(i + 1)).
  int First(int i) const { return first_[i]; }
  int Row(int k) const { return rows_[k]; }
  int16_t Weight(int k) const { return weights_[k]; }

 private:
  std::vector<int> first_;
  std::vector<int> rows_;
  std::vector<int16_t> weights_;
};

// A picture of `height` rows of `rowBytes` bytes each, `stride` apart.
struct TRows {
  const uint8_t* data = nullptr;
  int rowBytes = 0;
  int height = 0;
  long stride = 0;
};

// Which loops run: the widest this processor has, or (for comparing them) the
// 16-byte one or the plain one. All give the same bytes.
enum class TRowPath { Best, Sse2, Plain };

// Writes output rows [from, to) of in.rowBytes bytes to `out`, `outStride`
// apart: each byte the weighted sum of the same byte of its input rows, rounded
// half up and kept within 0 … 255.
void ResampleRows(const TRows& in, const TRowWeights& weights, int from, int to, uint8_t* out, long outStride,
                  TRowPath path = TRowPath::Best);

}  // namespace kav
