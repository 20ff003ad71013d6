#include "common/RowResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KAV_X86 1
#endif

namespace kav {

namespace {

double Lanczos3(double x) {
  x = std::abs(x);
  if (x < 1e-9) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// The taps of one output row, in pairs: the vector paths multiply two rows'
// bytes by two weights in one instruction.
struct TTaps {
  std::vector<const uint8_t*> rows;
  std::vector<int32_t> pairs;  // weight 2p in the low half, 2p + 1 in the high half
  std::vector<int16_t> weights;

  void Take(const TRows& in, const TRowWeights& w, int i) {
    rows.clear(), weights.clear(), pairs.clear();
    for (int k = w.First(i); k < w.First(i + 1); ++k) {
      rows.push_back(in.data + w.Row(k) * in.stride);
      weights.push_back(w.Weight(k));
    }
    if (rows.size() % 2) rows.push_back(rows.front()), weights.push_back(0);
    for (size_t k = 0; k < rows.size(); k += 2)
      pairs.push_back(static_cast<int32_t>(static_cast<uint16_t>(weights[k]) |
                                           (static_cast<uint32_t>(static_cast<uint16_t>(weights[k + 1])) << 16)));
  }
};

constexpr int Half = 1 << (TRowWeights::Bits - 1);

// Bytes [x, end) of the output row, one at a time.
void RowTail(const TTaps& taps, int x, int end, uint8_t* dst) {
  for (; x < end; ++x) {
    int32_t sum = Half;
    for (size_t k = 0; k < taps.rows.size(); ++k) sum += taps.weights[k] * taps.rows[k][x];
    dst[x] = static_cast<uint8_t>(std::clamp(sum >> TRowWeights::Bits, 0, 255));
  }
}

#ifdef KAV_X86
// 16 bytes at a time: each pair of rows interleaved and widened to 16 bits,
// then multiplied and summed in one step into 32-bit sums.
int RowSse2(const TTaps& taps, int n, uint8_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    __m128i a0 = _mm_set1_epi32(Half), a1 = a0, a2 = a0, a3 = a0;
    for (size_t p = 0; p < taps.pairs.size(); ++p) {
      const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.rows[2 * p] + x));
      const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.rows[2 * p + 1] + x));
      const __m128i w = _mm_set1_epi32(taps.pairs[p]);
      const __m128i lo = _mm_unpacklo_epi8(s0, s1), hi = _mm_unpackhi_epi8(s0, s1);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }
    constexpr int b = TRowWeights::Bits;
    const __m128i low = _mm_packs_epi32(_mm_srai_epi32(a0, b), _mm_srai_epi32(a1, b));
    const __m128i high = _mm_packs_epi32(_mm_srai_epi32(a2, b), _mm_srai_epi32(a3, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(low, high));
  }
  return x;
}

// The same, 32 bytes at a time; every step works within 16-byte halves, so
// the packing puts the bytes back in their order.
__attribute__((target("avx2"))) int RowAvx2(const TTaps& taps, int n, uint8_t* dst) {
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    __m256i a0 = _mm256_set1_epi32(Half), a1 = a0, a2 = a0, a3 = a0;
    for (size_t p = 0; p < taps.pairs.size(); ++p) {
      const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.rows[2 * p] + x));
      const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(taps.rows[2 * p + 1] + x));
      const __m256i w = _mm256_set1_epi32(taps.pairs[p]);
      const __m256i lo = _mm256_unpacklo_epi8(s0, s1), hi = _mm256_unpackhi_epi8(s0, s1);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
    }
    constexpr int b = TRowWeights::Bits;
    const __m256i low = _mm256_packs_epi32(_mm256_srai_epi32(a0, b), _mm256_srai_epi32(a1, b));
    const __m256i high = _mm256_packs_epi32(_mm256_srai_epi32(a2, b), _mm256_srai_epi32(a3, b));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(low, high));
  }
  return x;
}
#endif

// How many bytes of a row the widest vector path this processor has makes.
int RowVector(const TTaps& taps, int n, uint8_t* dst, TRowPath path) {
#ifdef KAV_X86
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (path == TRowPath::Best && avx2) return RowAvx2(taps, n, dst);
  if (path != TRowPath::Plain) return RowSse2(taps, n, dst);
#endif
  (void)taps, (void)n, (void)dst, (void)path;
  return 0;
}

}  // namespace

TRowWeights::TRowWeights(const TResampleAxis& axis) {
  // Shrinking widens the kernel by the step, so every input row is heard.
  const double spread = std::max(axis.step, 1.0);
  const double reach = 3 * spread;
  const int last = axis.inLength - 1;
  std::vector<double> taps;
  first_.reserve(axis.outLength + 1);
  for (int i = 0; i < axis.outLength; ++i) {
    double at = axis.origin + (i + 0.5) * axis.step - 0.5;
    if (axis.reversed) at = last - at;
    const size_t first = rows_.size();
    first_.push_back(static_cast<int>(first));
    taps.clear();
    double sum = 0;
    const int from = static_cast<int>(std::ceil(at - reach)), to = static_cast<int>(std::floor(at + reach));
    for (int j = from; j <= to; ++j) {
      const double w = Lanczos3((j - at) / spread);
      if (w == 0) continue;
      const int row = std::clamp(j, 0, last);
      // Rows past an end are the edge row again: one tap with their weights summed.
      if (rows_.size() > first && rows_.back() == row)
        taps.back() += w;
      else
        rows_.push_back(row), taps.push_back(w);
      sum += w;
    }
    // Whole units of 2^-Bits that sum to exactly one: the rest goes to the largest.
    int total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < taps.size(); ++k) {
      weights_.push_back(static_cast<int16_t>(std::lround(taps[k] / sum * One)));
      total += weights_.back();
      if (taps[k] > taps[largest]) largest = k;
    }
    weights_[first + largest] = static_cast<int16_t>(weights_[first + largest] + One - total);
  }
  first_.push_back(static_cast<int>(rows_.size()));
}

void ResampleRows(const TRows& in, const TRowWeights& weights, int from, int to, uint8_t* out, long outStride,
                  TRowPath path) {
  TTaps taps;
  for (int i = from; i < to; ++i) {
    taps.Take(in, weights, i);
    uint8_t* dst = out + (i - from) * outStride;
    RowTail(taps, RowVector(taps, in.rowBytes, dst, path), in.rowBytes, dst);
  }
}

}  // namespace kav
