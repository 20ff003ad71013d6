#include "TurntableScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace kav::scene {

namespace {

// How much of the pixel [i, i + 1) lies inside [from, to].
double Cover(int i, double from, double to) { return std::clamp(std::min(i + 1.0, to) - std::max<double>(i, from), 0.0, 1.0); }

struct TColour {
  double b, g, r;
};

TColour Mix(TColour a, TColour b, double t) { return {a.b + (b.b - a.b) * t, a.g + (b.g - a.g) * t, a.r + (b.r - a.r) * t}; }

TColour Backdrop(const TScene& s, int x, int y) {
  if (!s.gradient) return {214, 218, 222};
  const double u = (x + 0.5) / s.width, v = (y + 0.5) / s.height;
  const double light = 236 - 70 * v;  // the sweep darkens towards the bottom
  return {light - 18 * u, light - 6 * u, light + 8 * u};
}

// The object's surface at horizontal position q (−1 … 1 across it) and height v (0 top … 1 base).
TColour Surface(double q, double v, double turn) {
  const double phi = std::asin(std::clamp(q, -1.0, 1.0));
  const double around = phi + turn;
  const double light = 0.25 + 0.75 * std::max(0.0, std::cos(phi + 0.6));
  const bool band = std::fmod(std::fabs(around * 3 + 10 * std::numbers::pi), 2 * std::numbers::pi) < 2.2;
  const bool label = v > 0.3 && v < 0.7;
  TColour base = label ? (band ? TColour{40, 60, 190} : TColour{210, 190, 60}) : TColour{60, 110, 40};
  if (std::fmod(std::fabs(around * 11 + 7.0), 1.0) < 0.08) base = {30, 30, 30};  // fine print
  return {base.b * light, base.g * light, base.r * light};
}

}  // namespace

kav::Bitmap24 Render(const TScene& s, const TPose& pose, uint32_t seed) {
  kav::Bitmap24 out(s.width, s.height);
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, s.grain > 0 ? s.grain : 1.0);
  const double radius = s.radius * s.width, tall = s.tall * s.height;
  const double left = pose.axisX - radius, right = pose.axisX + radius, top = pose.baseY - tall;
  const double plateRx = radius * s.plateWide, plateRy = radius * 0.5;
  for (int y = 0; y < s.height; ++y) {
    uint8_t* row = out.Row(y);
    for (int x = 0; x < s.width; ++x) {
      TColour c = Backdrop(s, x, y);
      // A soft shadow on the backdrop, right of the base; it follows the object.
      const double sx = (x + 0.5 - pose.axisX - radius * 0.6) / (radius * 1.6), sy = (y + 0.5 - pose.baseY) / (radius * 0.35);
      const double shadow = s.object ? std::exp(-(sx * sx + sy * sy)) : 0.0;
      c = Mix(c, TColour{c.b * 0.55, c.g * 0.55, c.r * 0.55}, 0.6 * shadow);
      if (s.plate) {
        const double px = (x + 0.5 - pose.plateX) / plateRx, py = (y + 0.5 - pose.plateY) / plateRy;
        const double edge = (1.0 - std::sqrt(px * px + py * py)) * plateRy;  // in pixels, inside positive
        c = Mix(c, TColour{118, 120, 124}, std::clamp(edge + 0.5, 0.0, 1.0));
      }
      if (s.object) {
        const double cover = Cover(x, left, right) * Cover(y, top, pose.baseY);
        if (cover > 0) {
          const double q = (x + 0.5 - pose.axisX) / radius, v = (y + 0.5 - top) / tall;
          c = Mix(c, Surface(q, v, pose.turn), cover);
        }
      }
      const double n = s.grain > 0 ? grain(random) : 0.0;
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp(std::lround(c.b + n), 0L, 255L));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(std::lround(c.g + n), 0L, 255L));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(std::lround(c.r + n), 0L, 255L));
    }
  }
  return out;
}

std::vector<TPose> PlantedTurn(int count, double cx, double cy, double orbit, double drift, double jitter,
                               uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> shake(-jitter, jitter);
  std::vector<TPose> poses;
  for (int i = 0; i < count; ++i) {
    const double theta = 2 * std::numbers::pi * i / count;
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.5;
    const double cameraX = drift * (t - 0.5) + shake(random), cameraY = 0.4 * drift * (t - 0.5) + shake(random);
    TPose p;
    p.turn = theta;
    p.plateX = cx + cameraX;
    p.plateY = cy + cameraY;
    p.axisX = p.plateX + orbit * std::sin(theta + 0.7);
    p.baseY = p.plateY;
    poses.push_back(p);
  }
  return poses;
}

}  // namespace kav::scene
