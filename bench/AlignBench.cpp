// How well the alignment stills a turntable, against the truth the renderer
// planted: the residual RMS of the turntable's true axis (work pixels) after
// alignment, by the object method, the image method and a plain baseline (the
// bounding-box centre of a global threshold). Also writes the photo series the
// speed comparison (scripts/bench align) runs on.
//
//   bench_align accuracy [PROGRAMDIR]   rendered series, and the samples in PROGRAMDIR/samples
//   bench_align series OUTDIR [COUNT WIDTH HEIGHT]
//   bench_align folders DIR...          ray-traced series with their planted camera shifts
//                                       (bench/scenes/align_scenes.py): the turntable's residual
//   bench_align still DIR...            the still parts' camera alone against the planted shifts
//   bench_align turn DIR...             the object's turn's camera alone against them
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "common/ImageKit7.h"
#include "common/Rounding.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/PrjSave.h"
#include "editor/project/Project.h"
#include "editor/workarea/AutoAlign.h"
#include "editor/workarea/StillCamera.h"
#include "editor/workarea/TurningCamera.h"
#include "support/TurntableScene.h"
#include "tools/SampleShake.h"

namespace fs = std::filesystem;
using namespace kav;

namespace {

// Both lists hold one entry per photo in photo order, so index i here, photo i of the project and
// offset i of an alignment result belong together. Measure relies on that when it adds them up.
struct TTruth {
  std::vector<double> axisX, axisY;  // the turntable's axis, full-size pixels, continuous
};

// Renders the series as JPEG photos (quality 92) and a project listing them.
TTruth WriteSeries(const fs::path& folder, int count, const scene::TScene& s, double orbit, double drift,
                   double jitter) {
  fs::create_directories(folder);
  // The planted centre is half the width across and 0.78 of the height down: for 1800 x 1200 that
  // is (900, 936). The same poses feed both the rendering and the returned truth, so the two
  // cannot drift apart.
  const auto poses = scene::PlantedTurn(count, s.width * 0.5, s.height * 0.78, orbit, drift, jitter, 2026);
  TTruth truth;
  TProjectState project;
  std::vector<std::thread> workers;
  // Two workers share the photos by parity, one taking 0, 2, 4 and so on, the other 1, 3, 5. Each
  // writes files of its own and only reads the poses, so no lock is needed. What is rendered for a
  // photo depends on its index alone, not on which worker gets there first.
  for (int w = 0; w < 2; ++w)
    workers.emplace_back([&, w] {
      for (int i = w; i < count; i += 2) {
        char name[32];
        std::snprintf(name, sizeof name, "view_%02d.jpg", i);
        IKJpegFileSave(folder / name, IKDibFromBitmap(scene::Render(s, poses[size_t(i)], 1000u + i)), 92);
      }
    });
  // The workers hold references to this function's locals, and a std::thread destroyed while still
  // joinable ends the program, so both must be joined before anything else happens here.
  for (auto& t : workers) t.join();
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Must give the same name as in the worker above, as the project finds the photos by it.
    std::snprintf(name, sizeof name, "view_%02d.jpg", i);
    project.photos.push_back(TPhotoState::FromPath((folder / name).string(), {0, 0}));
    truth.axisX.push_back(poses[size_t(i)].plateX);  // the turntable's axis: what the default keeps still
    truth.axisY.push_back(poses[size_t(i)].plateY);
  }
  std::string error;
  // A failed write is reported but does not stop the run; the caller gets the planted truth either
  // way.
  if (!WriteProjectFile(folder / "series.kvj", project, error)) std::cerr << error << "\n";
  return truth;
}

// The spread around the mean, not the distance from zero: {3, 5} has mean 4 and gives 1. An axis
// that stands still in the wrong place therefore scores 0, since only movement between photos
// counts. The list must not be empty, as the size is a divisor.
double Rms(const std::vector<double>& v) {
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  double sum = 0;
  for (double x : v) sum += (x - mean) * (x - mean);
  return std::sqrt(sum / v.size());
}

// The plain way: a global grey threshold against the border's median, and the
// centre of the box around everything that passes.
std::vector<TPoint> BaselineOffsets(const TAlignSeries& series) {
  // One horizontal centre per photo, in the order of the pictures; they become offsets only once
  // all are known.
  std::vector<double> centres;
  for (const Bitmap24& b : series.pictures) {
    std::vector<int> border;
    auto grey = [&b](int x, int y) {
      const uint8_t* p = b.Row(y) + x * 3;
      // Integer luma with the usual weights for pixels stored blue, green, red. The weights add up
      // to 1000, so white stays at 255.
      return (p[0] * 114 + p[1] * 587 + p[2] * 299) / 1000;
    };
    // The border is the top row and the two side columns; the bottom row is not sampled. The top
    // corners are counted twice, so a 4 x 3 picture gives 4 + 6 = 10 values.
    for (int x = 0; x < b.Width(); ++x) border.push_back(grey(x, 0));
    for (int y = 0; y < b.Height(); ++y) border.push_back(grey(0, y)), border.push_back(grey(b.Width() - 1, y));
    // Only the middle value has to be in its sorted place, so a full sort is not needed. With 10
    // values it is the one at index 5, the upper of the two middle ones.
    std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
    const int level = border[border.size() / 2];
    // Starting with the edges crossed marks an empty box: if no pixel differs from the level by
    // more than 30, right stays below left and the test further down notices it.
    int left = b.Width(), right = -1;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (std::abs(grey(x, y) - level) > 30) left = std::min(left, x), right = std::max(right, x);
    // The right edge is inclusive, hence the + 1: columns 10 to 19 have their centre at 15.0. A
    // picture where nothing passed falls back to its own middle.
    centres.push_back(right >= left ? (left + right + 1) / 2.0 : b.Width() / 2.0);
  }
  std::vector<TPoint> offsets;
  // Each photo is moved onto the first one's centre, so the first gets 0. Halves round to the even
  // number: centres 15 and 12.5 differ by 2.5 and give an offset of 2. The baseline leaves the
  // height alone.
  for (double c : centres) offsets.push_back({RoundHalfEven<int32_t>(centres[0] - c), 0});
  return offsets;
}

// One line of the accuracy table. Measure fills it by position, so the order of the members
// matters. NAN stands for a measurement that failed, because a 0 would read as a perfect result.
struct TRow {
  std::string series;
  double before, object, image, baseline;
  double beforeY = NAN, objectY = NAN;  // the same up and down
  double objectMs = 0, imageMs = 0;  // the engine alone, photos already at work scale
};

// Loads one project and scores it four ways against the same truth: untouched, by the object
// method, by the image method and by the baseline. The truth comes in full-size pixels and is
// scaled here. A project that cannot be read gives a row of NAN, so the other series still get
// their lines.
TRow Measure(const std::string& label, const fs::path& projectFile, const std::vector<double>& truthFull,
             const std::vector<double>& truthY) {
  TProjectState file;
  std::string error;
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  if (!ReadProjectFile(projectFile, file, error) || !LoadProject(file, project, error)) {
    std::cerr << label << ": " << error << "\n";
    return {label, NAN, NAN, NAN, NAN};
  }
  // Offsets are in work pixels and the truth is in full-size ones, so the truth is multiplied by
  // this before the two are added. At a scale of 0.5 an axis at 900 with an offset of -3 lands at
  // 447.
  const double s = project.Layers().GetWorkScale();
  const TAlignSeries series = TAlignSeries::Of(project.Layers());
  // Adds each photo's offset to its true axis and takes the spread of where the axis lands. It
  // runs over the truth's length, so the offsets must cover at least as many photos.
  auto residual = [&](const std::vector<TPoint>& after, bool vertical = false) {
    std::vector<double> placed;
    for (size_t i = 0; i < truthFull.size(); ++i)
      placed.push_back(vertical ? truthY[i] * s + after[i].y : truthFull[i] * s + after[i].x);
    return Rms(placed);
  };
  double objectY = NAN;
  double objectMs = 0, imageMs = 0;
  // Besides returning the horizontal residual, this stores the method's time and, for the object
  // method, the vertical residual in the variables above. The clock stops right after AlignPhotos,
  // so the scoring is not part of the time.
  auto aligned = [&](TAlignMethod method) {
    const auto start = std::chrono::steady_clock::now();
    const TAlignResult r = AlignPhotos(series.photos, {method, TAlignAxis::Both, 0});
    (method == TAlignMethod::Object ? objectMs : imageMs) =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<TPoint> after;
    for (const TPhotoMeasure& m : r.photos) after.push_back(m.after);
    if (method == TAlignMethod::Object && r.Ok()) objectY = residual(after, true);
    return r.Ok() ? residual(after) : NAN;
  };
  // All-zero offsets give the residual before alignment. A braced list is evaluated from left to
  // right, so the object method runs before the image method.
  TRow row{label, residual(std::vector<TPoint>(truthFull.size())), aligned(TAlignMethod::Object),
           aligned(TAlignMethod::Image), residual(BaselineOffsets(series))};
  // Copied only now, because the calls to aligned in the list above are what set these values.
  row.objectMs = objectMs, row.imageMs = imageMs;
  row.beforeY = residual(std::vector<TPoint>(truthFull.size()), true), row.objectY = objectY;
  return row;
}

int Accuracy(const fs::path& programDir) {
  // The process id in the name keeps two runs at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("kav-align-bench-" + std::to_string(::getpid()));
  std::vector<TRow> rows;
  {
    const scene::TScene sweep{.width = 1800, .height = 1200, .gradient = true, .plate = true, .grain = 4.0};
    const TTruth t = WriteSeries(root / "sweep", 36, sweep, 14.0, 9.0, 2.5);
    rows.push_back(Measure("sweep, plate, shadow, grain: orbit 14, drift 9, jitter 2.5 px", root / "sweep/series.kvj", t.axisX, t.axisY));
  }
  {
    const scene::TScene flat{.width = 1800, .height = 1200, .gradient = false, .plate = false, .grain = 5.0};
    const TTruth t = WriteSeries(root / "flat", 36, flat, 20.0, 0.0, 4.0);
    rows.push_back(Measure("flat, shadow, grain: orbit 20, jitter 4 px", root / "flat/series.kvj", t.axisX, t.axisY));
  }
  for (const char* sample : {"can", "giftbox"}) {
    const fs::path file = programDir / "samples" / (std::string(sample) + ".kvj");
    // Samples are optional: without the file its row is simply left out of the table.
    if (!fs::exists(file)) continue;
    std::vector<double> truth, truthY;
    for (int view = 0; view < 36; ++view) {
      double x = 0, y = 0;
      SampleShake(view, 1600, x, y);
      // The truth is a fixed point plus the planted shake of each view. The 800 and 600 are the
      // same for every view, so they drop out when Rms subtracts the mean; only x and y affect the
      // score.
      truth.push_back(800 + x), truthY.push_back(600 + y);
    }
    rows.push_back(Measure(std::string("shipped sample ") + sample + " (camera wobble and drift)", file, truth, truthY));
  }
  // Safe to delete only after the last Measure, which reads the rendered series from here. The
  // rows hold just labels and numbers.
  fs::remove_all(root);
  std::printf("%-62s %8s %8s %8s %9s %10s %10s\n", "series (36 photos; residual RMS of the turntable's axis, work px)", "before",
              "object", "image", "baseline", "object ms", "image ms");
  for (const TRow& r : rows)
    std::printf("%-62s %8.3f %8.3f %8.3f %9.3f %10.0f %10.0f   y: %.3f -> %.3f\n", r.series.c_str(), r.before, r.object,
                r.image, r.baseline, r.objectMs, r.imageMs, r.beforeY, r.objectY);
  // The 0.29 is the spread of an even rounding error between -0.5 and 0.5 pixel, 1 / sqrt(12) =
  // 0.289. A residual near it means that whole-pixel offsets are the limit, not the measuring.
  std::printf("(along x; y: before and after, by the object method; whole-pixel offsets alone leave about 0.29 px RMS)\n");
  return 0;
}

// A ray-traced series (bench/scenes/align_scenes.py): the planted camera
// shift of each photo (photo pixels; the turntable's axis moves with it).
bool ReadTruth(const fs::path& file, std::vector<double>& dx, std::vector<double>& dy) {
  // Each line holds a photo number and its two shifts. The number is read and dropped, so the
  // lines must already stand in photo order. Reading stops at the first line that does not fit,
  // and values are appended, so the caller passes empty lists.
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  int i = 0;
  double x = 0, y = 0;
  while (std::fscanf(f, "%d %lf %lf", &i, &x, &y) == 3) dx.push_back(x), dy.push_back(y);
  std::fclose(f);
  // A file without a single complete line counts as unreadable, which also keeps empty lists away
  // from the divisions by their size.
  return !dx.empty();
}

// The residual RMS of the true turntable axis along one direction: where it
// lands on the work area (its planted shift at work scale plus the offset).
double AxisResidual(const std::vector<double>& shift, double scale, const std::vector<double>& offsets) {
  // With shifts {0, 4}, a scale of 0.5 and offsets {0, -2} both photos land at 0 and the residual
  // is 0. The offsets must be at least as many as the shifts.
  std::vector<double> placed;
  for (size_t i = 0; i < shift.size(); ++i) placed.push_back(shift[i] * scale + offsets[i]);
  return Rms(placed);
}

// The series in `folder` loaded into `project` (drawing into `work`), with its planted shifts.
bool LoadSeries(const fs::path& folder, TProject& project, Bitmap24& work, std::vector<double>& dx,
                std::vector<double>& dy) {
  TProjectState file;
  std::string error;
  project.Layers().SetDrawTarget(&work);
  // The steps run in this order and stop at the first failure. The final count check matters to
  // the callers, which use one index for both the photos and the planted shifts.
  if (ReadTruth(folder / "truth.txt", dx, dy) && ReadProjectFile(folder / "series.kvj", file, error) &&
      LoadProject(file, project, error) && project.Layers().Count() == static_cast<int>(dx.size()))
    return true;
  std::cerr << folder << ": cannot read the series " << error << "\n";
  return false;
}

// Aligns each series five times: with the default settings, holding the object, by the image
// method, from uneven starting offsets, and again from the default run's own result. The first
// folder that cannot be loaded ends the whole run with 1, before the summary is printed.
int Series(const std::vector<fs::path>& folders) {
  std::printf("%-16s %11s %11s %11s %11s %11s %10s %8s %8s %7s\n", "series", "unaligned", "default",
              "sub-pixel", "hold object", "image", "verdict", "uneven", "again", "ms");
  std::printf("%-16s %11s %11s %11s %11s %11s\n", "", "x / y", "x / y", "x / y", "x / y", "x / y");
  // The largest residual over all folders and both directions, with whole-pixel offsets and with
  // the unrounded ones.
  double worst = 0, worstExact = 0;
  for (const fs::path& folder : folders) {
    std::vector<double> dx, dy;
    TProject project;
    Bitmap24 work;
    if (!LoadSeries(folder, project, work, dx, dy)) return 1;
    const double s = project.Layers().GetWorkScale();
    const TAlignSeries series = TAlignSeries::Of(project.Layers());
    auto run = [&](const std::vector<TAlignPhoto>& photos, TAlignMethod method, TAlignHold hold) {
      return AlignPhotos(photos, {method, TAlignAxis::Both, 0, hold});
    };
    // Picks one direction out of a result: the unrounded measure when exact is set, otherwise the
    // whole-pixel offset that would be applied.
    auto offsets = [](const TAlignResult& r, bool exact, bool horizontal) {
      std::vector<double> v;
      for (const TPhotoMeasure& m : r.photos)
        v.push_back(exact ? (horizontal ? m.exactX : m.exactY) : (horizontal ? m.after.x : m.after.y));
      return v;
    };
    auto pair = [&](const TAlignResult& r, bool exact) {
      char text[32];
      // A failed alignment is shown as a word, so its offsets are never scored.
      if (!r.Ok()) return std::string("failed");
      std::snprintf(text, sizeof text, "%.2f / %.2f", AxisResidual(dx, s, offsets(r, exact, true)),
                    AxisResidual(dy, s, offsets(r, exact, false)));
      return std::string(text);
    };
    // Only the default run is timed; the four others are there for comparison.
    const auto start = std::chrono::steady_clock::now();
    const TAlignResult plain = run(series.photos, TAlignMethod::Object, TAlignHold::Turntable);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const TAlignResult object = run(series.photos, TAlignMethod::Object, TAlignHold::Object);
    const TAlignResult image = run(series.photos, TAlignMethod::Image, TAlignHold::Turntable);
    // From uneven offsets, and again on its own result: the largest change of an offset.
    std::vector<TAlignPhoto> uneven = series.photos, again = series.photos;
    for (size_t i = 0; i < uneven.size(); ++i) {
      // A fixed pattern, so runs can be repeated: x steps through -6, -3, 0, 3, 6 and y through
      // -4, 0, 4. Photo 5, for example, starts at (-6, 4). The pair repeats after 15 photos.
      uneven[i].offset = {static_cast<int32_t>(i % 5) * 3 - 6, static_cast<int32_t>(i % 3) * 4 - 4};
      // The first photo starts from zero, not from the pattern's (-6, -4). Setting it inside the
      // loop repeats the work but never touches an empty list.
      uneven[0].offset = {0, 0};
      if (plain.Ok()) again[i].offset = plain.photos[i].after;
    }
    const TAlignResult fromUneven = run(uneven, TAlignMethod::Object, TAlignHold::Turntable);
    const TAlignResult second = run(again, TAlignMethod::Object, TAlignHold::Turntable);
    double unevenDiff = 0, againDiff = 0;
    // (an axis left as it was keeps the offsets it was given)
    const bool movedX = plain.sourceX != TAxisSource::Left, movedY = plain.sourceY != TAxisSource::Left;
    // Compared only if all three runs succeeded; otherwise both differences stay 0.
    for (size_t i = 0; plain.Ok() && fromUneven.Ok() && second.Ok() && i < plain.photos.size(); ++i) {
      // Unrounded values are compared here, as rounding could turn a tiny difference into a whole
      // pixel. An axis the default run left alone is skipped.
      unevenDiff = std::max({unevenDiff, movedX ? std::abs(fromUneven.photos[i].exactX - plain.photos[i].exactX) : 0.0,
                             movedY ? std::abs(fromUneven.photos[i].exactY - plain.photos[i].exactY) : 0.0});
      // This one compares the whole-pixel offsets: a second run that changes nothing gives exactly
      // 0.
      againDiff = std::max({againDiff, std::abs(double(second.photos[i].after.x - plain.photos[i].after.x)),
                            std::abs(double(second.photos[i].after.y - plain.photos[i].after.y))});
    }
    // Zero offsets leave just the planted shift at work scale, which is the unaligned column.
    std::vector<double> none(dx.size(), 0.0);
    char before[32];
    std::snprintf(before, sizeof before, "%.2f / %.2f", AxisResidual(dx, s, none), AxisResidual(dy, s, none));
    // A failed series does not enter the worst values; it shows up only as failed in its own line.
    if (plain.Ok()) {
      worst = std::max({worst, AxisResidual(dx, s, offsets(plain, false, true)), AxisResidual(dy, s, offsets(plain, false, false))});
      worstExact = std::max({worstExact, AxisResidual(dx, s, offsets(plain, true, true)), AxisResidual(dy, s, offsets(plain, true, false))});
    }
    std::printf("%-16s %11s %11s %11s %11s %11s %10s %8.2f %8.0f %7.0f   x from %s, y from %s\n", folder.filename().c_str(), before,
                pair(plain, false).c_str(), pair(plain, true).c_str(), pair(object, false).c_str(), pair(image, false).c_str(),
                plain.Ok() ? (plain.Doubtful() ? "doubtful" : "confident") : "-", unevenDiff, againDiff, ms,
                AxisSourceText(plain.sourceX), AxisSourceText(plain.sourceY));
    for (const TAlignResult::TDoubt& d : plain.doubts) std::printf("%16s   doubt: %s\n", "", AlignDoubtText(d).c_str());
  }
  std::printf("worst residual with the default settings: %.2f work px (%.2f before the offsets are rounded)\n", worst,
              worstExact);
  std::printf("(residual RMS of the true turntable axis, work px; uneven: largest change of an offset from uneven\n"
              " offsets to start from, px; again: largest change of a second run on the first's result, px)\n");
  return 0;
}

// One series of each folder: its scale, the planted shifts, its pictures and
// the box of the object in each photo where it is found.
using TPlanted = std::vector<double>;
using TPictures = std::vector<const Bitmap24*>;
using TBoxes = std::vector<TMovingBox>;
using TStandsOut = std::vector<Bitmap8>;
// Loads each folder, measures the object in its photos and hands everything to the callback. The
// project, pictures and boxes live for one round of the loop and the pictures are plain pointers,
// so the callback must not keep any of them. Returns 1 at the first folder that cannot be loaded,
// after the earlier ones have been reported.
int ForEachSeries(const std::vector<fs::path>& folders,
                  const std::function<void(const fs::path&, double, const TPlanted&, const TPlanted&, const TPictures&,
                                           const TBoxes&, const TStandsOut&)>& measure) {
  for (const fs::path& folder : folders) {
    TPlanted dx, dy;
    TProject project;
    Bitmap24 work;
    if (!LoadSeries(folder, project, work, dx, dy)) return 1;
    const TAlignSeries series = TAlignSeries::Of(project.Layers());
    TPictures pictures;
    TBoxes boxes;
    // Sized up front with one entry per photo, because MeasureObject is given the address of entry
    // i.
    TStandsOut standsOut(series.photos.size());  // as the alignment gives them to the turn
    for (size_t i = 0; i < series.photos.size(); ++i) {
      pictures.push_back(series.photos[i].picture);
      const TObjectMeasure m = MeasureObject(*series.photos[i].picture, &standsOut[i]);
      // Photos without a found object add no box, so there can be fewer boxes than pictures and
      // box i need not belong to picture i.
      if (m.Found()) boxes.push_back({m.left, m.top, m.right, m.bottom});
    }
    measure(folder, project.Layers().GetWorkScale(), dx, dy, pictures, boxes, standsOut);
  }
  return 0;
}

// The camera from the still parts alone, against the planted shifts.
int Still(const std::vector<fs::path>& folders) {
  return ForEachSeries(folders, [](const fs::path& folder, double s, const TPlanted& dx, const TPlanted& dy,
                                   const TPictures& pictures, const TBoxes& boxes, const TStandsOut&) {
    const auto start = std::chrono::steady_clock::now();
    const TStillCamera camera = MeasureStillCamera(pictures, boxes);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> ex, ey;
    double worst = 0;
    // Each direction over the photos it was found in (a bare sweep's fold tells the height alone).
    for (size_t i = 0; i < dx.size(); ++i) {
      // Measured shift minus planted shift, both in work pixels. A constant difference between the
      // two does no harm, since Rms and the worst value below are both taken around the mean.
      if (camera.shifts[i].foundX) ex.push_back(camera.shifts[i].dx - dx[i] * s);
      if (camera.shifts[i].foundY) ey.push_back(camera.shifts[i].dy - dy[i] * s);
    }
    // A direction found in no photo is reported as 0, because Rms would divide by zero. The found
    // counts in the same line tell this apart from a perfect score.
    const double mx = ex.empty() ? 0 : Rms(ex), my = ey.empty() ? 0 : Rms(ey);
    const auto mean = [](const std::vector<double>& v) { return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    for (size_t i = 0; i < std::max(ex.size(), ey.size()); ++i)
      worst = std::max(worst, std::hypot(i < ex.size() ? ex[i] - mean(ex) : 0.0, i < ey.size() ? ey[i] - mean(ey) : 0.0));
    std::printf("%-16s scale %.3f found %zu / %zu of %zu still %.2f  error rms x %.3f y %.3f worst %.3f  expected x %.3f y %.3f  usable %d %d  %.0f ms\n",
                folder.filename().c_str(), s, ex.size(), ey.size(), dx.size(), camera.stillShare, mx, my, worst, camera.errorX,
                camera.errorY, camera.UsableX(), camera.UsableY(), ms);
  });
}

// The camera from the object's turn alone, against the planted shifts.
int Turn(const std::vector<fs::path>& folders) {
  return ForEachSeries(folders, [](const fs::path& folder, double s, const TPlanted& dx, const TPlanted& dy,
                                   const TPictures& pictures, const TBoxes& boxes, const TStandsOut& standsOut) {
    const auto start = std::chrono::steady_clock::now();
    // The turn's measurement takes the heights found from the still parts as an input, so that
    // camera comes first. The printed time covers both.
    const TStillCamera still = MeasureStillCamera(pictures, boxes);
    std::vector<double> heights;
    for (const TCameraShift& c : still.shifts) heights.push_back(c.dy);
    // If the still parts give no usable height, an empty list is passed on in place of the
    // measured values.
    if (!still.UsableY()) heights.clear();
    const TTurningCamera camera = MeasureTurningCamera(pictures, boxes, heights, still.errorY, standsOut);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> ex, ey;
    // The planted shifts are centred on their mean before comparing. The division is sound because
    // LoadSeries rejects a series without shifts.
    const double mx = std::accumulate(dx.begin(), dx.end(), 0.0) / dx.size() * s;
    const double my = std::accumulate(dy.begin(), dy.end(), 0.0) / dy.size() * s;
    for (size_t i = 0; i < dx.size(); ++i)
      ex.push_back(camera.shifts[i].dx - (dx[i] * s - mx)), ey.push_back(camera.shifts[i].dy - (dy[i] * s - my));
    // What no measure of the turn can tell: the planted shake's own once-a-turn share.
    std::vector<double> planted;
    for (const double x : dx) planted.push_back(x * s);
    // The difference between this and the planted shifts is the share that was taken out. Its RMS
    // is printed as the floor beside the x error, which should be read against it. The sign of the
    // difference does not matter to the RMS.
    const std::vector<double> told = WithoutCircling(planted, nullptr);
    std::vector<double> floor;
    for (size_t i = 0; i < told.size(); ++i) floor.push_back(told[i] - planted[i]);
    std::printf("%-16s error rms x %.3f (floor %.3f) y %.3f  expected x %.3f y %.3f  usable %d %d  elevation %.1f  points %d  %.0f ms\n",
                folder.filename().c_str(), Rms(ex), Rms(floor), Rms(ey), camera.errorX, camera.errorY, camera.UsableX(),
                camera.UsableY(), camera.elevationDegrees, camera.points, ms);
  });
}

}  // namespace

// Exit codes: 0 when the mode ran through, 1 when a series could not be loaded, 2 for a wrong
// call. A mode without the arguments it needs falls through to the usage text.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // The default folder is relative to the current directory.
  if (mode == "accuracy") return Accuracy(argc > 2 ? fs::path(argv[2]) : fs::path("build/kavelin"));
  if (mode == "folders" && argc > 2) return Series(std::vector<fs::path>(argv + 2, argv + argc));
  if (mode == "still" && argc > 2) return Still(std::vector<fs::path>(argv + 2, argv + argc));
  if (mode == "turn" && argc > 2) return Turn(std::vector<fs::path>(argv + 2, argv + argc));
  // Count, width and height go together: either all three are given or none, and then it is 36
  // photos of 3000 x 2000.
  if (mode == "series" && (argc == 3 || argc == 6)) {
    const int count = argc == 6 ? std::stoi(argv[3]) : 36;
    const scene::TScene s{.width = argc == 6 ? std::stoi(argv[4]) : 3000,
                          .height = argc == 6 ? std::stoi(argv[5]) : 2000,
                          .gradient = true, .plate = true, .grain = 4.0};
    // The returned truth is not used: this mode only leaves the photos and series.kvj in the
    // folder, without a truth.txt.
    WriteSeries(argv[2], count, s, 20.0, 12.0, 3.0);
    return 0;
  }
  std::cerr << "usage: bench_align accuracy [PROGRAMDIR] | series OUTDIR [COUNT WIDTH HEIGHT] | folders DIR...\n";
  return 2;
}
