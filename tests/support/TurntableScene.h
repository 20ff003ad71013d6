#pragma once
// Turntable photos with a known truth, for the alignment tests and benchmarks:
// an upright textured, shaded cylinder (its outline is symmetric about its
// axis, so the axis is where the truth says) on a flat or graded backdrop,
// with an optional turntable plate, a soft shadow and sensor-like grain.
#include <cstdint>
#include <vector>

#include "common/Bitmap24.h"

namespace kav::scene {

struct TScene {
  int width = 320, height = 240;
  bool gradient = true;  // a paper sweep: lighter at the top, warm to one side
  bool plate = false;    // a grey turntable plate under the object
  bool object = true;
  double radius = 0.12;  // of the object, as a fraction of the width
  double tall = 0.55;    // of the object, as a fraction of the height
  double grain = 0;      // standard deviation of the grain, in grey levels
  double plateWide = 2.6;  // the plate's half width, in the object's radii
  // A lamp on the backdrop behind the object: its middle lighter than its
  // corners by this share, falling off in a straight line (no quadratic).
  double hotSpot = 0;
};

// Where the object stands in one photo, in the photo's continuous pixel
// coordinates (pixel i covers [i, i + 1)), and how far it has turned.
struct TPose {
  double axisX = 0, baseY = 0;
  double turn = 0;  // radians; turns the label with the object
  double plateX = 0, plateY = 0;  // the plate's centre (follows the camera, not the object)
};

kav::Bitmap24 Render(const TScene& scene, const TPose& pose, uint32_t seed);

// A turn of `count` photos: the object off the turntable's axis by `orbit`
// pixels circles it, the camera drifts by `drift` pixels across the turn, and
// each photo jitters by up to `jitter` pixels. Centred on (cx, cy).
std::vector<TPose> PlantedTurn(int count, double cx, double cy, double orbit, double drift, double jitter,
                               uint32_t seed);

// A box with printed blotches on its sides, turned by `turn` radians about an
// upright axis `offCentre` (of its width) beside its own, ray-cast under
// perspective from a camera a little above, on a bare backdrop whose only
// still detail is the level fold of a paper sweep behind it. The picture is
// shifted by (shiftX, shiftY) pixels, as a camera's shake shifts it; without
// `printed` the box's sides are plain, without `fold` the sweep has none.
kav::Bitmap24 RenderTurningBox(int width, int height, double turn, double shiftX, double shiftY, double offCentre,
                               bool printed, uint32_t seed, bool fold = true);

}  // namespace kav::scene
