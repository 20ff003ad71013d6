#pragma once
// Rounding to the nearest integer with exact halves going to the even neighbour.
// Every place that turns a real number into an integer uses this, never a cast.
#include <cmath>

namespace kav {

// nearbyint honours the current rounding mode, which is round-to-nearest-even
// unless someone changed it; nobody in this program does.
template <class Int = int>
inline Int RoundHalfEven(long double value) {
  return static_cast<Int>(std::nearbyintl(value));
}

}  // namespace kav
