// The PC export on realistic photos, for scripts/bench export. Modes:
//   make DIR N         N photos of 6000 × 4000 with sensor-like noise (JPEG
//                      quality 92) and a project of them (rotation 9000, varied
//                      offsets), made once
//   ours DIR OUT W     the editor's export of that project at width W: wall
//                      time, time per photo and peak resident memory
//   plan DIR W         per photo: path, rotation, crop and frame size, for the
//                      peer commands of the script
//   floor DIR W        the same photos decoded with the frame maker's shrink into
//                      memory plus a frame-sized JPEG encode, two at a time
//   repeat DIR OUT W PROGRAMDIR
//                      the HTML preview twice with one frame cache: both times
//   mae A B            mean absolute difference of two pictures, in levels of 255
//   photos DIR N W H   N photos of W × H with grain (JPEG quality 92), made once
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vips/vips8>

#include "common/ImageKit7.h"
#include "common/IniFile.h"
#include "editor/export/ExportJob.h"
#include "swf/MovieView.h"
#include "editor/export/FrameCache.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/Project.h"

namespace fs = std::filesystem;
using namespace kav;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One photo-like picture with grain: an object on a graded backdrop.
vips::VImage PhotoLike(int width, int height, double angle) {
  vips::VImage xy = vips::VImage::xyz(width, height);
  vips::VImage x = xy[0], y = xy[1];
  vips::VImage dx = x - (width / 2.0 + width / 10.0 * std::sin(angle)), dy = y - height / 2.0;
  const double rx = width * 0.15, ry = height * 0.375;
  vips::VImage inside = (dx * dx / (rx * rx) + dy * dy / (ry * ry)) < 1.0;
  vips::VImage backdrop = y * (60.0 / height) + 150;
  vips::VImage r = inside.ifthenelse(130 + x * (40.0 / width), backdrop + 20);
  vips::VImage g = inside.ifthenelse(50 + y * (30.0 / height), backdrop + 15);
  vips::VImage b = inside.ifthenelse(vips::VImage::black(width, height) + 40, backdrop);
  // The library's noise centres on 128 unless told otherwise.
  vips::VImage noise =
      vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 6.0)->set("mean", 0.0));
  return vips::VImage::bandjoin({r + noise, g + noise * 0.8, b + noise * 1.2})
      .cast(VIPS_FORMAT_UCHAR)
      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Photos made by an earlier PhotoLike are made again: the figures must come
// from the pictures this file describes. Bump the mark when PhotoLike changes.
void DropStalePhotos(const fs::path& dir) {
  const fs::path mark = dir / "photos-made-by";
  const std::string current = "PhotoLike 2 (grain around zero)";
  std::ifstream in(mark);
  std::string made;
  std::getline(in, made);
  if (made == current) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  std::ofstream(mark) << current << "\n";
}

// N photos of W × H as JPEG quality 92, for the Pixlotte benchmark.
int Photos(const fs::path& dir, int count, int width, int height) {
  DropStalePhotos(dir);
  IKReleaseFreedMemory();  // starts the imaging library
  for (int i = 0; i < count; ++i) {
    const fs::path photo = dir / ("photo" + std::to_string(i) + ".jpg");
    if (!fs::exists(photo))
      PhotoLike(width, height, i * 0.3).jpegsave(photo.c_str(), vips::VImage::option()->set("Q", 92));
  }
  return 0;
}

int Make(const fs::path& dir, int count) {
  DropStalePhotos(dir);
  const fs::path project = dir / "bench.kvj";
  if (fs::exists(project)) return 0;
  IKReleaseFreedMemory();  // starts the imaging library
  TIniFile ini;
  ini.WriteInteger("project", "itemCount", count);
  ini.WriteInteger("project", "itemRotate", 9000);
  for (int i = 0; i < count; ++i) {
    const fs::path photo = dir / ("photo" + std::to_string(i) + ".jpg");
    // An object on a graded backdrop that moves a little from photo to photo, with grain.
    const vips::VImage rgb = PhotoLike(6000, 4000, i * 2 * M_PI / count);
    rgb.jpegsave(photo.c_str(), vips::VImage::option()->set("Q", 92));
    const std::string section = "projectItem" + std::to_string(i);
    ini.WriteString(section, "name", photo.string());
    ini.WriteInteger(section, "x", (i % 7) - 3);
    ini.WriteInteger(section, "y", (i % 5) - 2);
    std::cerr << "\rmade photo " << i + 1 << " of " << count << std::flush;
  }
  ini.WriteFloat("trimBox", "p1x", 0.15);
  ini.WriteFloat("trimBox", "p1y", 0.1);
  ini.WriteFloat("trimBox", "p2x", 0.85);
  ini.WriteFloat("trimBox", "p2y", 0.9);
  std::string error;
  if (!ini.SaveToFile(project, error)) {
    std::cerr << "\n" << error << "\n";
    return 1;
  }
  std::cerr << "\n";
  return 0;
}

bool Load(const fs::path& dir, TProject& project, Bitmap24& work) {
  TProjectState file;
  std::string error;
  project.Layers().SetDrawTarget(&work);
  // Sizes only, as the command line's export loads: the plan needs no work pictures.
  if (!ReadProjectFile(dir / "bench.kvj", file, error) ||
      !LoadProject(file, project, error, {}, TPhotoReading::SizesOnly)) {
    std::cerr << error << "\n";
    return false;
  }
  return true;
}

int Ours(const fs::path& dir, const fs::path& out, int width) {
  TProject project;
  Bitmap24 work;
  auto start = std::chrono::steady_clock::now();
  if (!Load(dir, project, work)) return 1;
  const double load = Seconds(start);
  const long loadPeak = PeakKb();
  TExportRequest request;
  request.target = out;
  request.width = width;
  TExportJob job(request);
  TExportFailure failure;
  // When the last frame is made: the rest is the data file.
  struct TFramesDone : TExportProgress {
    int frames = 0;
    std::chrono::steady_clock::time_point at;
    void Advanced(int done, int) override {
      if (done == frames) at = std::chrono::steady_clock::now();
    }
  } framesDone;
  framesDone.frames = project.Layers().Count();
  start = std::chrono::steady_clock::now();
  if (!job.Prepare(project, failure) || !job.Run(&framesDone, failure)) {
    std::cerr << failure.file << ": " << failure.detail << "\n";
    return 1;
  }
  const double exportTime = Seconds(start);
  const double framesTime = std::chrono::duration<double>(framesDone.at - start).count();
  // The frames as the data file holds them, for the comparison with the peers.
  std::error_code ec;
  fs::create_directories(dir / "ours-frames", ec);
  std::ifstream movieFile(out, std::ios::binary);
  const std::vector<uint8_t> movie((std::istreambuf_iterator<char>(movieFile)), std::istreambuf_iterator<char>());
  TMovieView view;
  std::string error;
  if (!ReadMovieView(movie, view, error)) {
    std::cerr << out << ": " << error << "\n";
    return 1;
  }
  for (size_t i = 0; i < view.frames.size(); ++i) {
    const std::vector<uint8_t>* jpeg = view.Picture(view.frames[i]);
    std::ofstream frame(dir / "ours-frames" / (std::to_string(i) + ".jpg"), std::ios::binary);
    if (jpeg) frame.write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
  }
  const int n = project.Layers().Count();
  std::printf("photos %d\nload_s %.3f\nexport_s %.3f\nexport_ms_per_photo %.1f\nframes_ms_per_photo %.1f\n"
              "peak_mb_after_load %.1f\npeak_mb %.1f\n",
              n, load, exportTime, exportTime * 1000 / n, framesTime * 1000 / n, loadPeak / 1024.0, PeakKb() / 1024.0);
  return 0;
}

// The same export twice with one frame cache, as the window runs a second HTML
// preview or a page set after a PC export: the second only writes the data file.
int Repeat(const fs::path& dir, const fs::path& out, int width, TExportKind kind, const fs::path& programFolder) {
  TProject project;
  Bitmap24 work;
  if (!Load(dir, project, work)) return 1;
  TFrameCache cache;
  double seconds[2] = {0, 0};
  for (double& s : seconds) {
    TExportRequest request;
    request.kind = kind;
    request.target = out;
    request.width = width;
    request.frameCache = &cache;
    request.programFolder = programFolder;
    TExportJob job(request);
    TExportFailure failure;
    const auto start = std::chrono::steady_clock::now();
    if (!job.Prepare(project, failure) || !job.Run(nullptr, failure)) {
      std::cerr << failure.file << ": " << failure.detail << "\n";
      return 1;
    }
    s = Seconds(start);
  }
  std::printf("first_s %.3f\nsecond_s %.3f\nsecond_of_first %.3f\n", seconds[0], seconds[1], seconds[1] / seconds[0]);
  return 0;
}

// The export's plan of the project at `width`: every frame's crop and size.
bool PlanOf(const fs::path& dir, int width, TLayerToSwf& driver, int& rotation, std::vector<TFrameJob>& jobs) {
  TProject project;
  Bitmap24 work;
  if (!Load(dir, project, work)) return false;
  driver.SetHeadless(project, width);
  TExportFailure failure;
  if (!driver.Plan(failure)) return false;
  rotation = driver.Rotation();
  jobs = driver.Frames();
  return true;
}

int Plan(const fs::path& dir, int width) {
  TLayerToSwf driver;
  int rotation = 0;
  std::vector<TFrameJob> jobs;
  if (!PlanOf(dir, width, driver, rotation, jobs)) return 1;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const TFrameJob& job = jobs[i];
    const fs::path frame = dir / "ours-frames" / (std::to_string(i) + ".jpg");  // as `ours` leaves it
    std::printf("%s %d %d %d %d %d %d %d %s\n", job.photo.c_str(), rotation, job.crop.left, job.crop.top,
                job.crop.Width(), job.crop.Height(), job.width, job.height, frame.c_str());
  }
  return 0;
}

// The floor a frame stands on: its photo decoded by the library with the same
// shrink the frame maker takes, into memory, and a JPEG of the frame's size
// encoded; two photos at a time, as the export makes them.
int Floor(const fs::path& dir, int width) {
  TLayerToSwf driver;
  int rotation = 0;
  std::vector<TFrameJob> jobs;
  if (!PlanOf(dir, width, driver, rotation, jobs)) return 1;
  std::atomic<size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  auto work_on = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      const TFrameJob& job = jobs[i];
      const int k = IKFrameShrink(job.crop, job.width, job.height);
      vips::VImage decoded = vips::VImage::jpegload(job.photo.c_str(), vips::VImage::option()
                                                                           ->set("shrink", k)
                                                                           ->set("access", VIPS_ACCESS_SEQUENTIAL))
                                 .copy_memory();
      VipsBlob* blob =
          decoded.extract_area(0, 0, std::min(job.width, decoded.width()), std::min(job.height, decoded.height()))
              .jpegsave_buffer(vips::VImage::option()->set("Q", 85));
      vips_area_unref(VIPS_AREA(blob));
    }
  };
  std::thread helper(work_on);
  work_on();
  helper.join();
  const double seconds = Seconds(start);
  std::printf("floor_s %.3f\nfloor_ms_per_photo %.1f\n", seconds, seconds * 1000 / jobs.size());
  return 0;
}

// The frames of the export at `width`, exactly as the maker makes them, as
// lossless PNG files 0.png, 1.png… in `out`: what each output is compared with.
int Frames(const fs::path& dir, int width, const fs::path& out) {
  TProject project;
  Bitmap24 work;
  if (!Load(dir, project, work)) return 1;
  TLayerToSwf driver;
  driver.SetHeadless(project, width);
  TExportFailure failure;
  struct TPngFrames : TFrameSink {
    fs::path folder;
    bool Take(size_t index, const IKImage& frame, TExportFailure&) override {
      return IKPngFileSave(folder / (std::to_string(index) + ".png"), frame);
    }
  } sink;
  sink.folder = out;
  std::error_code ec;
  fs::create_directories(out, ec);
  std::atomic<bool> cancel{false};
  if (!driver.Plan(failure) || !driver.MakeFrames(sink, nullptr, cancel, failure)) {
    std::cerr << failure.file << ": " << failure.detail << "\n";
    return 1;
  }
  std::printf("frames %zu\n", driver.Frames().size());
  return 0;
}

// The mean error (0..255) of an animated picture's pages against the frames in
// `frames` (0.png, 1.png…), over every page and channel.
int AnimationMae(const fs::path& animation, const fs::path& frames) {
  ImageFileInfo info;
  if (!IKFileType(animation, info)) return 1;  // also starts the imaging library
  const vips::VImage all = vips::VImage::new_from_file(animation.c_str(), vips::VImage::option()->set("n", -1));
  const int pages = all.get_int("n-pages"), height = all.get_int("page-height");
  double sum = 0;
  for (int page = 0; page < pages; ++page) {
    vips::VImage shown = all.extract_area(0, page * height, all.width(), height);
    if (shown.bands() == 4) shown = shown.flatten(vips::VImage::option()->set("background", std::vector<double>{255, 255, 255}));
    const vips::VImage source = vips::VImage::new_from_file((frames / (std::to_string(page) + ".png")).c_str());
    sum += (shown.extract_band(0, vips::VImage::option()->set("n", 3)).cast(VIPS_FORMAT_DOUBLE) -
            source.extract_band(0, vips::VImage::option()->set("n", 3)).cast(VIPS_FORMAT_DOUBLE))
               .abs()
               .avg();
  }
  std::printf("pages %d\nmae %.3f\n", pages, sum / pages);
  return 0;
}

// A page set's frames against the frames as made (0.png, 1.png… in `frames`):
// their bytes and mean SSIM, for the data file's JPEGs or the picture files.
int PageQuality(const fs::path& pageSet, const fs::path& frames) {
  ImageFileInfo info;
  IKFileType(frames / "0.png", info);  // starts the imaging library
  std::vector<std::vector<uint8_t>> pictures;
  std::ifstream description(pageSet / "kavframes.txt");
  if (description) {
    for (std::string line; std::getline(description, line);)
      if (line.rfind("frame ", 0) == 0) {
        std::ifstream in(pageSet / line.substr(6), std::ios::binary);
        pictures.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
  } else {
    std::ifstream in(pageSet / "kavdata.swf", std::ios::binary);
    const std::vector<uint8_t> movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMovieView view;
    std::string error;
    if (!ReadMovieView(movie, view, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    for (uint16_t id : view.frames) pictures.push_back(*view.Picture(id));
  }
  double ssim = 0;
  size_t bytes = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    bytes += pictures[i].size();
    ssim += IKSsim(IKFrameFromBytes(pictures[i]), IKFileLoad(frames / (std::to_string(i) + ".png")));
  }
  std::printf("frames %zu\nbytes %zu\nssim %.5f\n", pictures.size(), bytes, ssim / std::max<size_t>(1, pictures.size()));
  return 0;
}

int Mae(const fs::path& a, const fs::path& b) {
  const Bitmap24 x = IKBitmapFromDib(IKFileLoad(a)), y = IKBitmapFromDib(IKFileLoad(b));
  if (x.Empty() || x.Width() != y.Width() || x.Height() != y.Height()) {
    std::printf("nan\n");
    return 1;
  }
  double sum = 0;
  for (int row = 0; row < x.Height(); ++row)
    for (int i = 0; i < x.Width() * 3; ++i) sum += std::abs(int(x.Row(row)[i]) - int(y.Row(row)[i]));
  std::printf("%.3f\n", sum / (3.0 * x.Width() * x.Height()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::stoi(argv[3]));
  if (mode == "ours" && argc == 5) return Ours(argv[2], argv[3], std::stoi(argv[4]));
  if (mode == "plan" && argc == 4) return Plan(argv[2], std::stoi(argv[3]));
  if (mode == "mae" && argc == 4) return Mae(argv[2], argv[3]);
  if (mode == "frames" && argc == 5) return Frames(argv[2], std::stoi(argv[3]), argv[4]);
  if (mode == "anim-mae" && argc == 4) return AnimationMae(argv[2], argv[3]);
  if (mode == "page-quality" && argc == 4) return PageQuality(argv[2], argv[3]);
  if (mode == "floor" && argc == 4) return Floor(argv[2], std::stoi(argv[3]));
  if (mode == "repeat" && argc == 6)
    return Repeat(argv[2], argv[3], std::stoi(argv[4]), TExportKind::HtmlPreview, argv[5]);
  if (mode == "photos" && argc == 6) return Photos(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
  std::cerr << "usage: bench_export make DIR N | ours DIR OUT W | plan DIR W | floor DIR W | mae A B | photos DIR N W H"
               " | frames DIR W OUT | anim-mae ANIMATION FRAMES | page-quality PAGESET FRAMES\n";
  return 2;
}
