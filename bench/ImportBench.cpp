// Importing photos of 4000 × 3000 pixels: the work done per photo on the
// import worker (header read and reduced decode) and the short step that runs
// on the GUI thread (adding the decoded item, recomposing and rendering) with
// 35 items already in the project. The worker's 100 ms pause is not included.
#include <benchmark/benchmark.h>

#include "BenchFixtures.h"
#include "common/appUtil.h"
#include "editor/items/LayerManagement.h"

namespace {

constexpr double WorkScale = 0.15;  // 4000 × 3000 → 600 × 450 work pixels

void BM_ImportWorkerPerPhoto(benchmark::State& state) {
  const auto photo = kav::bench::PhotoJpeg(4000, 3000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kav::FitScale(photo));
    auto decoded = kav::TLayerItemObject::DecodePhoto(photo, WorkScale);
    if (!decoded || decoded->display.Empty()) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded);
  }
}

void BM_ImportGuiStepAt36Items(benchmark::State& state) {
  const auto photo = kav::bench::PhotoJpeg(4000, 3000);
  const auto decoded = kav::TLayerItemObject::DecodePhoto(photo, WorkScale);
  kav::Bitmap24 work;
  kav::TLayerManagement layers;
  layers.SetDrawTarget(&work);
  layers.SetWorkScale(WorkScale);
  auto render = layers.SubscribeChanges("work area", [](kav::TLayerManagement& l) { l.Render(); });
  for (int i = 0; i < 35; ++i) layers.Add("p" + std::to_string(i), photo, decoded);
  layers.SetActiveIndex(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = decoded;
    state.ResumeTiming();
    layers.Add("new.jpg", photo, std::move(copy));
    state.PauseTiming();
    layers.Delete(layers.Count() - 1);
    layers.SetActiveIndex(0);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_ImportWorkerPerPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportGuiStepAt36Items)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
