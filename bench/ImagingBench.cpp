// Loading a 4000 × 3000 photo at a 600-pixel work scale: shrink-on-load
// against a full decode followed by the same resize.
#include <benchmark/benchmark.h>

#include "BenchFixtures.h"
#include "common/ImageKit7.h"

namespace {

constexpr int PhotoW = 4000, PhotoH = 3000, WorkW = 600, WorkH = 450;

void BM_LoadScaled_ShrinkOnLoad(benchmark::State& state) {
  const auto path = kav::bench::PhotoJpeg(PhotoW, PhotoH);
  for (auto _ : state) {
    // Both sides give a factor of 6.67, so the JPEG is decoded at shrink 2 to 2000 × 1500, then
    // resampled by the remaining 3.33.
    kav::IKImage img = kav::IKFileLoadScaled(path, WorkW, WorkH);
    if (img.Empty()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(img);
  }
}

void BM_LoadScaled_FullDecodeThenResize(benchmark::State& state) {
  const auto path = kav::bench::PhotoJpeg(PhotoW, PhotoH);
  for (auto _ : state) {
    // A failed load gives an empty image, which IKResize hands on as empty, so one check covers
    // both steps.
    kav::IKImage img = kav::IKResize(kav::IKFileLoad(path), WorkW, WorkH);
    if (img.Empty()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(img);
  }
}

// Wall-clock time, since the library may work on threads that the main thread's CPU time misses.
BENCHMARK(BM_LoadScaled_ShrinkOnLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadScaled_FullDecodeThenResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
