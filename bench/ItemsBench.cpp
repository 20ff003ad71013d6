// A project of 36 photos of 600 × 450 work pixels: overlay composition and
// rendering, which the work area may run on every 40 ms tick.
#include <benchmark/benchmark.h>

#include "BenchFixtures.h"
#include "editor/items/LayerManagement.h"

namespace {

struct Project {
  kav::Bitmap24 work;
  kav::TLayerManagement layers;
  Project() {
    layers.SetDrawTarget(&work);
    layers.SetWorkScale(0.15);  // 4000 × 3000 photos → 600 × 450 work pixels
    layers.SetAutoCompose(false);
    const auto photo = kav::bench::PhotoJpeg(4000, 3000);
    auto decoded = kav::TLayerItemObject::DecodePhoto(photo, 0.15);
    for (int i = 0; i < 36; ++i) {
      // Same picture, shifted, so every item is a full-size overlay member.
      layers.Add("p" + std::to_string(i) + ".jpg", photo, decoded);
      layers.GetItem(i)->SetOffset({i % 7 - 3, i % 5 - 2});
    }
    layers.SetActiveIndex(0);
    layers.ComposeMonoOverlay();
  }
};

Project& Shared() {
  static Project project;
  return project;
}

void BM_ComposeMonoOverlay36(benchmark::State& state) {
  Project& p = Shared();
  for (auto _ : state) p.layers.ComposeMonoOverlay();
}

void BM_RenderMono(benchmark::State& state) {
  Project& p = Shared();
  p.layers.SetMonoMode(1);
  for (auto _ : state) p.layers.Render();
}

void BM_RenderColour(benchmark::State& state) {
  Project& p = Shared();
  p.layers.SetMonoMode(0);
  for (auto _ : state) p.layers.Render();
}

void BM_RenderMonoPlusRecompose(benchmark::State& state) {
  Project& p = Shared();
  p.layers.SetMonoMode(1);
  for (auto _ : state) {
    p.layers.ComposeMonoOverlay();
    p.layers.Render();
  }
}

// The comparison views, drawn on every tick of a drag or a flip.
void BM_RenderCompare(benchmark::State& state) {
  Project& p = Shared();
  p.layers.SetActiveIndex(5);
  p.layers.SetCompareView(static_cast<kav::TCompareView>(state.range(0)));
  for (auto _ : state) p.layers.Render();
  p.layers.SetCompareView(kav::TCompareView::None);
}

BENCHMARK(BM_RenderCompare)->Arg(int(kav::TCompareView::Difference))->Arg(int(kav::TCompareView::Seam))
    ->Arg(int(kav::TCompareView::Reference))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeMonoOverlay36)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderMonoPlusRecompose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
