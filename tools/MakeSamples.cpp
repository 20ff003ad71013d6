// Renders the sample turntable sequences that ship with the editor, and writes
// their project files. Everything in them is made here: a small ray caster
// draws a lit, textured object on a turntable from 36 angles, with the few
// pixels of wobble and drift a real tripod gives, and a little sensor grain.
//   kavelin-samples render OUTDIR           photos (once) and projects
//   kavelin-samples project OUTDIR ROOT     projects only, naming the photos under ROOT
//   kavelin-samples designs WEBDIR PROGDIR  page designs, their tiles and the sample data file
//   kavelin-samples help TEMPLATE OUT       the help's command list, from the editor's menu table
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "common/AtomicFile.h"
#include "common/ImageKit7.h"
#include "editor/MenuCommands.h"
#include "editor/project/PrjSave.h"
#include "tools/SampleRender.h"
#include "tools/SampleShake.h"

namespace fs = std::filesystem;
using namespace kav;

namespace {

constexpr int Width = 1600, Height = 1200, Views = 36;

struct V3 {
  double x, y, z;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
  V3 Norm() const { return *this * (1.0 / std::sqrt(Dot(*this))); }
};

V3 RotY(V3 v, double a) { return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)}; }

struct Hit {
  double t = 1e30;
  V3 normal{0, 1, 0};
  V3 colour{0, 0, 0};
};

const V3 Light = V3{-0.5, 0.9, 0.7}.Norm();

// Sample one: a gift box with a ribbon and differently painted sides.
bool HitBox(V3 o, V3 d, double angle, Hit& hit) {
  const V3 lo{-0.62, -1.0, -0.42}, hi{0.62, 0.25, 0.42};
  const V3 ro = RotY(o, -angle), rd = RotY(d, -angle);
  double t0 = -1e30, t1 = 1e30;
  int axis = 0;
  const double os[3] = {ro.x, ro.y, ro.z}, ds[3] = {rd.x, rd.y, rd.z}, l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(ds[i]) < 1e-12) {
      if (os[i] < l[i] || os[i] > h[i]) return false;
      continue;
    }
    double a = (l[i] - os[i]) / ds[i], b = (h[i] - os[i]) / ds[i];
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a, axis = i;
    t1 = std::min(t1, b);
  }
  if (t0 > t1 || t0 < 0 || t0 >= hit.t) return false;
  const V3 p = ro + rd * t0;
  V3 n{0, 0, 0};
  (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = ds[axis] > 0 ? -1 : 1;
  // Each side its own paint, so that every view differs; a ribbon crosses them.
  static const V3 paint[6] = {{0.80, 0.22, 0.18}, {0.20, 0.45, 0.75}, {0.92, 0.78, 0.30},
                              {0.25, 0.62, 0.35}, {0.85, 0.85, 0.82}, {0.55, 0.30, 0.65}};
  const int face = axis * 2 + (ds[axis] > 0 ? 0 : 1);
  V3 c = paint[face];
  const bool ribbon = std::abs(p.x) < 0.07 || (axis != 0 && std::abs(p.z) < 0.06 && axis == 1) ||
                      (axis == 0 && std::abs(p.z) < 0.06);
  if (ribbon) c = {0.95, 0.92, 0.85};
  else if (std::fmod(std::abs(p.y * 9 + p.x * 3 + p.z * 3), 1.0) < 0.12) c = c * 0.8;  // printed stripes
  hit = {t0, RotY(n, angle), c};
  return true;
}

// Sample two: a can with a printed label, its open edge and its logo turning with it.
bool HitCan(V3 o, V3 d, double angle, Hit& hit) {
  const double r = 0.55, y0 = -1.0, y1 = 0.55;
  const V3 ro = RotY(o, -angle), rd = RotY(d, -angle);
  const double a = rd.x * rd.x + rd.z * rd.z, b = 2 * (ro.x * rd.x + ro.z * rd.z), c = ro.x * ro.x + ro.z * ro.z - r * r;
  const double disc = b * b - 4 * a * c;
  double best = hit.t;
  bool found = false;
  V3 normal, colour;
  if (disc >= 0 && a > 1e-12) {
    const double t = (-b - std::sqrt(disc)) / (2 * a);
    const V3 p = ro + rd * t;
    if (t > 0 && t < best && p.y >= y0 && p.y <= y1) {
      best = t, found = true;
      normal = V3{p.x, 0, p.z}.Norm();
      const double u = std::atan2(p.z, p.x) / (2 * M_PI) + 0.5;  // around the can
      const double v = (p.y - y0) / (y1 - y0);
      colour = {0.86, 0.86, 0.88};                                                   // bare metal
      if (v > 0.15 && v < 0.85) colour = {0.10, 0.32, 0.62};                         // the label
      if (v > 0.35 && v < 0.65 && u > 0.63 && u < 0.87) colour = {0.97, 0.80, 0.15};  // its logo, facing the camera first
      if (v > 0.42 && v < 0.58 && u > 0.69 && u < 0.81) colour = {0.85, 0.15, 0.12};
      if (std::abs(v - 0.2) < 0.015 || std::abs(v - 0.8) < 0.015) colour = {0.95, 0.95, 0.95};
    }
  }
  if (std::abs(rd.y) > 1e-12) {
    const double t = (y1 - ro.y) / rd.y;
    const V3 p = ro + rd * t;
    if (t > 0 && t < best && p.x * p.x + p.z * p.z <= r * r) {
      best = t, found = true, normal = {0, 1, 0};
      colour = p.x * p.x + p.z * p.z > 0.8 * r * r ? V3{0.7, 0.7, 0.72} : V3{0.8, 0.8, 0.82};
    }
  }
  if (!found) return false;
  hit = {best, RotY(normal, angle), colour};
  return true;
}

}  // namespace

Bitmap24 RenderView(int sample, int view, int Width, int Height) {
  const double angle = view * 2 * M_PI / Views;
  // The tripod is not perfect: a small wobble and a slow drift, in pixels.
  double wobbleX = 0, wobbleY = 0;
  SampleShake(view, Width, wobbleX, wobbleY);
  const V3 eye{0, 0.45, 3.3};
  Bitmap24 bmp(Width, Height);
  uint32_t grain = 12345u + static_cast<uint32_t>(view * 7919 + sample * 104729);
  for (int y = 0; y < Height; ++y) {
    uint8_t* row = bmp.Row(y);
    for (int x = 0; x < Width; ++x) {
      const double sx = (x - Width / 2.0 - wobbleX) / Height * 1.25, sy = -(y - Height / 2.0 - wobbleY) / Height * 1.25;
      const V3 d = V3{sx, sy - 0.3, -1.6}.Norm();
      Hit hit;
      const bool object = sample == 0 ? HitBox(eye, d, angle, hit) : HitCan(eye, d, angle, hit);
      V3 colour;
      if (object) {
        const double lambert = std::max(0.0, hit.normal.Dot(Light));
        const double rim = std::pow(std::max(0.0, 1.0 - std::abs(hit.normal.Dot(d * -1))), 3) * 0.15;
        colour = hit.colour * (0.28 + 0.72 * lambert) + V3{rim, rim, rim};
      } else {
        // The turntable's top at y = -1, a soft shadow under the object, then the backdrop.
        const double t = d.y < 0 ? (-1.0 - eye.y) / d.y : -1;
        const V3 p = eye + d * t;
        if (t > 0 && p.x * p.x + p.z * p.z < 1.6 * 1.6) {
          const double shade = std::min(1.0, std::sqrt(p.x * p.x + p.z * p.z) / 0.9);
          colour = V3{0.55, 0.55, 0.58} * (0.55 + 0.45 * shade);
        } else {
          // The backdrop's light falls off down the paper, which stands
          // with the table: it moves with the tripod's wobble as all else.
          const double g = 0.78 - 0.25 * ((y - wobbleY) / Height);
          colour = {g, g * 0.98, g * 0.95};
        }
      }
      grain = grain * 1664525u + 1013904223u;
      const double noise = (static_cast<int>((grain >> 24) % 7) - 3) / 255.0;
      row[x * 3 + 0] = static_cast<uint8_t>(std::clamp((colour.z + noise) * 255, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp((colour.y + noise) * 255, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp((colour.x + noise) * 255, 0.0, 255.0));
    }
  }
  return bmp;
}

namespace {

void Render(int sample, int view, const fs::path& path) {
  IKJpegFileSave(path, IKDibFromBitmap(RenderView(sample, view, Width, Height)), 90);
}

const char* Names[] = {"giftbox", "can"};

fs::path PhotoPath(const fs::path& root, int sample, int view) {
  char name[64];
  std::snprintf(name, sizeof name, "%s_%02d.jpg", Names[sample], view);
  return root / Names[sample] / name;
}

bool WriteProjects(const fs::path& out, const fs::path& root) {
  for (int sample = 0; sample < 2; ++sample) {
    TProjectState project;
    for (int view = 0; view < Views; ++view) project.photos.push_back(TPhotoState::FromPath(PhotoPath(root, sample, view).string()));
    project.guides = {{GuideVertical, 0.5}, {GuideHorizontal, 0.79}};
    project.corners = {0.14, 0.06, 0.86, 0.94};
    std::string error;
    if (!WriteProjectFile(out / (std::string(Names[sample]) + ".kvj"), project, error)) {
      std::cerr << "kavelin-samples: " << error << "\n";
      return false;
    }
  }
  return true;
}

int WriteCommandList(const fs::path& page, const fs::path& out) {
  std::string text, error;
  if (!ReadWholeFile(page, text, error)) {
    std::cerr << "kavelin-samples: " << error << "\n";
    return 1;
  }
  const std::string written = WithCommandRows(text);
  std::error_code ec;
  fs::create_directories(out.parent_path(), ec);
  if (written.empty() || !WriteFileAtomic(out, written, error)) {
    std::cerr << "kavelin-samples: " << (written.empty() ? page.string() + " has no command mark" : error) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "project" && argc == 4) return WriteProjects(argv[2], argv[3]) ? 0 : 1;
  if (mode == "designs" && argc == 4) return MakeDesigns(argv[2], argv[3]);
  if (mode == "help" && argc == 4) return WriteCommandList(argv[2], argv[3]);
  if (mode != "render" || argc != 3) {
    std::cerr << "usage: kavelin-samples render OUTDIR | project OUTDIR ROOT | designs WEBDIR PROGRAMDIR | help TEMPLATE OUT\n";
    return 2;
  }
  const fs::path out = argv[2];
  std::vector<std::pair<int, int>> jobs;
  for (int sample = 0; sample < 2; ++sample) {
    fs::create_directories(out / Names[sample]);
    for (int view = 0; view < Views; ++view)
      if (!fs::exists(PhotoPath(out, sample, view))) jobs.emplace_back(sample, view);
  }
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  for (unsigned w = 0; w < threads; ++w)
    workers.emplace_back([&, w] {
      for (size_t i = w; i < jobs.size(); i += threads) Render(jobs[i].first, jobs[i].second, PhotoPath(out, jobs[i].first, jobs[i].second));
    });
  for (auto& t : workers) t.join();
  return WriteProjects(out, out) ? 0 : 1;
}
