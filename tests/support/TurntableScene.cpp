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
  const double u = (x + 0.5) / s.width, v = (y + 0.5) / s.height;
  const double lamp = 1 + s.hotSpot * (1 - std::hypot(u - 0.5, v - 0.5) / std::hypot(0.5, 0.5));
  if (!s.gradient) return {214 * lamp, 218 * lamp, 222 * lamp};
  const double light = (236 - 70 * v) * lamp;  // the sweep darkens towards the bottom
  return {light - 18 * u, light - 6 * u, light + 8 * u};
}

// The object's surface at horizontal position q (−1 … 1 across it) and height v (0 top … 1 base).
TColour Surface(double q, double v, double turn) {
  // asin turns the flat position into the angle on the cylinder, which squeezes the pattern
  // towards the outline. The clamp covers edge pixels whose centre lies just outside the radius.
  const double phi = std::asin(std::clamp(q, -1.0, 1.0));
  const double around = phi + turn;
  const double light = 0.25 + 0.75 * std::max(0.0, std::cos(phi + 0.6));
  // Three bands per turn. Adding 10 pi, five whole periods, keeps the argument positive for the
  // turns PlantedTurn gives, so fabs does not mirror the pattern around zero.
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
    // Dividing by count leaves out the closing angle: four photos stand at 0, 90, 180 and 270
    // degrees.
    const double theta = 2 * std::numbers::pi * i / count;
    // Runs from 0 to 1, which centres the drift on (cx, cy); a single photo takes 0.5 and gets no
    // drift, and the division by zero is avoided.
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

namespace {

// A printed side's grey at (a, b) on it: blocks of random greys, so that it
// has corners to follow.
double Print(int face, double a, double b) {
  const uint32_t i = static_cast<uint32_t>(std::floor(a * 9 + 100)), j = static_cast<uint32_t>(std::floor(b * 9 + 100));
  uint32_t h = (i * 73856093u) ^ (j * 19349663u) ^ (static_cast<uint32_t>(face) * 83492791u);
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  return 0.25 + 0.6 * static_cast<double>(h % 1000) / 1000.0;
}

}  // namespace

kav::Bitmap24 RenderTurningBox(int width, int height, double turn, double shiftX, double shiftY, double offCentre,
                               bool printed, uint32_t seed, bool fold) {
  kav::Bitmap24 b(width, height);
  const double focal = 1.3 * width, distance = 7.0, elevation = 0.17;  // about 10 degrees down
  const double ce = std::cos(elevation), se = std::sin(elevation);
  const double half[3] = {0.75, 0.8, 0.55};  // the box stands on the table, 1.6 tall
  const double lookY = 0.8;
  const double cx = width / 2.0 + shiftX, cy = height / 2.0 + shiftY;
  const double light[3] = {-0.45, 0.75, -0.5};
  std::mt19937 random(seed);
  std::normal_distribution<double> grain(0.0, 1.5);
  // The camera in the world: at the distance along its line of sight from the axis point it looks at.
  const double eye[3] = {0, lookY + distance * se, -distance * ce};
  auto shade = [&](double u, double v) {
    const double xc = (u - cx) / focal, yc = (v - cy) / focal;
    // Camera axes in the world: right (1,0,0), down (0,-ce,-se)... forward (0,-se,ce).
    const double d[3] = {xc, -yc * ce - se, -yc * se + ce};
    // Into the box's own frame: about the axis, then off it.
    const double c = std::cos(-turn), s = std::sin(-turn);
    auto spin = [&](const double v3[3], double out[3]) {
      out[0] = v3[0] * c + v3[2] * s, out[1] = v3[1], out[2] = -v3[0] * s + v3[2] * c;
    };
    double o[3], r[3];
    spin(eye, o), spin(d, r);
    o[0] -= offCentre * 2 * half[0], o[1] -= half[1];
    double t0 = -1e30, t1 = 1e30;
    int axis = 0;
    for (int k = 0; k < 3; ++k) {
      if (std::abs(r[k]) < 1e-12) continue;
      double a = (-half[k] - o[k]) / r[k], z = (half[k] - o[k]) / r[k];
      if (a > z) std::swap(a, z);
      if (a > t0) t0 = a, axis = k;
      t1 = std::min(t1, z);
    }
    if (t0 <= t1 && t0 > 0) {
      const double p[3] = {o[0] + r[0] * t0, o[1] + r[1] * t0, o[2] + r[2] * t0};
      double n[3] = {0, 0, 0}, nw[3];
      n[axis] = r[axis] > 0 ? -1 : 1;
      const double back = std::cos(turn), side = std::sin(turn);
      nw[0] = n[0] * back + n[2] * side, nw[1] = n[1], nw[2] = -n[0] * side + n[2] * back;
      const double lit = 0.35 + 0.65 * std::max(0.0, nw[0] * light[0] + nw[1] * light[1] + nw[2] * light[2]);
      const int face = axis * 2 + (n[axis] > 0 ? 1 : 0);
      const double a = p[(axis + 1) % 3], z = p[(axis + 2) % 3];
      return 255 * lit * (printed ? Print(face, a, z) : 0.7);
    }
    // The sweep: lighter up the wall, a soft fold where it meets the floor.
    const double line = height * 0.62 + shiftY;
    return 215 - 25 * v / height - (fold ? 18 / (1 + std::exp(-(v - line) / 1.2)) : 0.0);
  };
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.Row(y);
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += shade(x + 0.25 + 0.5 * (k % 2), y + 0.25 + 0.5 * (k / 2));
      const uint8_t level = static_cast<uint8_t>(std::clamp(sum / 4 + grain(random), 0.0, 255.0));
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = level;
    }
  }
  return b;
}

}  // namespace kav::scene
