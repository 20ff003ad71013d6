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

// Runs work(state, i) for i in [0, count) on up to `threads` threads and
// returns when all have ended; each thread has a State of its own, made when it
// starts and gone when it ends. Once a call returns false no further index is
// handed out.
template <class State>
void ForEachOnThreadsWith(size_t count, int threads, const std::function<bool(State&, size_t)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  auto run = [&] {
    State state;
    for (size_t i = next++; i < count && !stop; i = next++)
      if (!work(state, i)) stop = true;
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < std::min<int>(threads, static_cast<int>(count)); ++t) helpers.emplace_back(run);
  run();
  for (std::thread& t : helpers) t.join();
}

// The machine's threads, one at least and `most` at most: how many a piece of
// work that gains little past `most` is spread over.
inline int MachineThreads(int most) { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most); }

// The same without a state of each thread's own.
inline void ForEachOnThreads(size_t count, int threads, const std::function<bool(size_t)>& work) {
  struct TNone {};
  ForEachOnThreadsWith<TNone>(count, threads, [&](TNone&, size_t i) { return work(i); });
}

}  // namespace kav
