#include "common/RowResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kav {

namespace {

constexpr TRowPath Paths[] = {TRowPath::Best, TRowPath::Sse2, TRowPath::Plain};

struct TPicture {
  int rowBytes, height;
  std::vector<uint8_t> bytes;
  TRows Rows() const { return {bytes.data(), rowBytes, height, rowBytes}; }
};

TPicture Noise(int rowBytes, int height, unsigned seed) {
  std::mt19937 random(seed);
  TPicture p{rowBytes, height, std::vector<uint8_t>(static_cast<size_t>(rowBytes) * height)};
  for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(random());
  return p;
}

std::vector<uint8_t> Resampled(const TPicture& in, const TResampleAxis& axis, TRowPath path) {
  std::vector<uint8_t> out(static_cast<size_t>(in.rowBytes) * axis.outLength);
  ResampleRows(in.Rows(), TRowWeights(axis), 0, axis.outLength, out.data(), in.rowBytes, path);
  return out;
}

// The textbook resample in doubles: Lanczos-3 widened by the step when
// shrinking, edge rows repeated, weights normalised.
double Reference(const TPicture& in, const TResampleAxis& axis, int i, int x) {
  const double spread = std::max(axis.step, 1.0);
  double at = axis.origin + (i + 0.5) * axis.step - 0.5;
  if (axis.reversed) at = in.height - 1 - at;
  double sum = 0, weights = 0;
  for (int j = static_cast<int>(std::floor(at - 3 * spread)); j <= at + 3 * spread; ++j) {
    const double t = std::abs(j - at) / spread;
    const double w = t < 1e-12 ? 1
                     : t >= 3  ? 0
                               : 3 * std::sin(std::numbers::pi * t) * std::sin(std::numbers::pi * t / 3) /
                                   (std::numbers::pi * std::numbers::pi * t * t);
    sum += w * in.bytes[static_cast<size_t>(std::clamp(j, 0, in.height - 1)) * in.rowBytes + x];
    weights += w;
  }
  return std::clamp(sum / weights, 0.0, 255.0);
}

}  // namespace

// A step of one from a whole origin copies rows, forwards or backwards, on
// every path and at row lengths that leave every kind of remainder.
TEST(RowResampler, WholeStepsCopyRows) {
  for (int rowBytes : {1, 15, 16, 17, 31, 32, 33, 47, 67}) {
    const TPicture in = Noise(rowBytes, 9, rowBytes);
    for (bool reversed : {false, true})
      for (TRowPath path : Paths) {
        const std::vector<uint8_t> out = Resampled(in, {9, 5, 2, 1, reversed}, path);
        for (int i = 0; i < 5; ++i) {
          const int from = reversed ? 6 - i : 2 + i;
          for (int x = 0; x < rowBytes; ++x)
            ASSERT_EQ(out[i * rowBytes + x], in.bytes[from * rowBytes + x])
                << rowBytes << " bytes, row " << i << (reversed ? " reversed" : "");
        }
      }
  }
}

// Shrinking, enlarging and starting between rows: every path gives the same
// bytes, each within a level of the resample done in doubles, and a flat
// picture stays flat (the weights sum to exactly one).
TEST(RowResampler, PathsAgreeWithTheTextbookResample) {
  const TResampleAxis axes[] = {
      {40, 23, 0.37, 1.75, false},  // shrink, kernel widened
      {40, 23, 0.37, 1.75, true},
      {40, 7, 2.6, 5.3, false},     // far from the frame's size: many taps
      {12, 37, 0.2, 0.31, false},   // enlarge, lobes past the edges
      {30, 30, -1.4, 1.0, true},    // reaching before the first row
  };
  const TPicture in = Noise(71, 40, 5);
  for (const TResampleAxis& axis : axes) {
    const TPicture cut{in.rowBytes, axis.inLength, std::vector<uint8_t>(in.bytes.begin(), in.bytes.begin() + in.rowBytes * axis.inLength)};
    const std::vector<uint8_t> best = Resampled(cut, axis, TRowPath::Best);
    for (TRowPath path : {TRowPath::Sse2, TRowPath::Plain}) EXPECT_EQ(Resampled(cut, axis, path), best);
    double worst = 0;
    for (int i = 0; i < axis.outLength; ++i)
      for (int x = 0; x < cut.rowBytes; ++x)
        worst = std::max(worst, std::abs(best[i * cut.rowBytes + x] - Reference(cut, axis, i, x)));
    EXPECT_LE(worst, 1.0) << "step " << axis.step;
    const TPicture flat{17, axis.inLength, std::vector<uint8_t>(17 * axis.inLength, 201)};
    for (uint8_t b : Resampled(flat, axis, TRowPath::Best)) ASSERT_EQ(b, 201) << "step " << axis.step;
  }
}

}  // namespace kav
