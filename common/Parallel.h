#pragma once
// Work on the items of a list spread over a few threads, the caller's among
// them: each index is handed out once, in order, to whichever thread is free.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace kav {

// Runs work(i) for i in [0, count) on up to `threads` threads and returns when
// all have ended. Once a call returns false no further index is handed out.
inline void ForEachOnThreads(size_t count, int threads, const std::function<bool(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  auto run = [&] {
    for (size_t i = next++; i < count && !stop; i = next++)
      if (!work(i)) stop = true;
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < std::min<int>(threads, static_cast<int>(count)); ++t) helpers.emplace_back(run);
  run();
  for (std::thread& t : helpers) t.join();
}

}  // namespace kav
