// Building and saving a 200-frame PC movie from frames of about 150 KB.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchFixtures.h"
#include "editor/export/SwfList.h"

namespace {

void BM_WritePcMovie200Frames(benchmark::State& state) {
  // 1000 × 750 at quality 92 gives frames of roughly 150 KB.
  const auto frame = kav::bench::PhotoJpeg(1000, 750, 92);
  const auto frameBytes = std::filesystem::file_size(frame);
  kav::TSwfList list;
  list.SetWidth(1000);
  list.SetHeight(750);
  for (int i = 0; i < 200; ++i) list.Add(frame.string());
  const auto target = kav::bench::WorkFolder() / "movie.swf";
  for (auto _ : state) {
    std::string error;
    if (!list.WritePcMovie(target, error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 200 * static_cast<int64_t>(frameBytes));
  state.counters["frame_KB"] = static_cast<double>(frameBytes) / 1024.0;
}

BENCHMARK(BM_WritePcMovie200Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
