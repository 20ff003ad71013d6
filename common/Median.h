#pragma once
// The median of a few values, as the measuring code takes it: the upper one of
// the middle two for an even count, `none` for no values.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace kav {

template <class T>
T Median(std::vector<T> values, T none = T{}) {
  if (values.empty()) return none;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

}  // namespace kav
