#pragma once
// How far the sample photos' camera strays in view `view` (0 to 35) of a
// series `width` pixels wide: a small tripod wobble and a slow drift, in
// pixels. The renderer draws it; the alignment benchmark takes it as the truth.
#include <cmath>

inline void SampleShake(int view, int width, double& x, double& y) {
  const double k = width / 1600.0;
  x = k * (3.0 * std::sin(view * 2.3) + view * 0.18);
  y = k * (2.0 * std::cos(view * 1.7) - view * 0.1);
}
