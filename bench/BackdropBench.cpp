// The backdrop export measured against the truth of ray-traced shots
// (bench/scenes/backdrop_scenes.py, run by scripts/bench-backdrop). Modes:
//   key DIR N W      the N shots DIR/photoK.jpg made into frames W wide as the
//                    export makes them, keyed to white with the shadow removed,
//                    against DIR/maskK.png (the product's true mask) and
//                    DIR/whiteK.png (the product before pure white): per frame
//                    the mask's IoU, the share of backdrop within 2 levels of
//                    white (outside the mask grown by 3 px), the share of the
//                    product unchanged within 1 level (inside it shrunk by 3 px),
//                    and the mean distance to the truth in the 2 px band at the edge.
//   key DIR N W reference   the same, keyed against DIR/empty0.jpg (the sweep
//                    shot without the product), made into a frame as the shots are.
//   even DIR N W [STEADY]  the same shots with their exposure planted to flicker,
//                    keeping the backdrop with even light: the backdrop's mean
//                    level across the frames, before and after, where no frame
//                    clips and no product ever goes; with STEADY (the shots
//                    without the flicker) also that mean against theirs, and,
//                    frame by frame, each frame's own unclipped backdrop against
//                    the same frame's (a near-white sweep leaves almost nothing
//                    that no frame clips).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "common/ImageKit7.h"
#include "common/Median.h"
#include "editor/export/BackdropKey.h"
#include "editor/export/MaskCheck.h"
#include "editor/export/LayerToSwf.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/Project.h"

namespace fs = std::filesystem;
using namespace kav;

namespace {

// The frames of these photos, as the export plans and makes them.
std::vector<Bitmap24> Frames(const std::vector<fs::path>& photos, int width, TProject& project) {
  TProjectState file;
  for (const fs::path& p : photos) file.photos.push_back(TPhotoState::FromPath(p.string()));
  std::string error;
  if (!LoadProject(file, project, error, {}, TPhotoReading::Pictures)) {
    std::cerr << error << "\n";
    return {};
  }
  TLayerToSwf plan;
  plan.SetHeadless(project, width);
  TExportFailure failure;
  struct TKeep : TFrameSink {
    std::vector<Bitmap24> frames;
    std::mutex lock;
    bool Take(size_t index, const IKImage& frame, TExportFailure&) override {
      Bitmap24 b = IKBitmapFromDib(frame);
      std::lock_guard guard(lock);
      frames[index] = std::move(b);
      return true;
    }
  } sink;
  sink.frames.resize(photos.size());
  std::atomic<bool> cancel{false};
  if (!plan.Plan(failure) || !plan.MakeFrames(sink, nullptr, cancel, failure)) {
    std::cerr << failure.file << ": " << failure.detail << "\n";
    return {};
  }
  return std::move(sink.frames);
}

cv::Mat View(Bitmap24& b) { return cv::Mat(b.Height(), b.Width(), CV_8UC3, b.Data(), b.Stride()); }

std::vector<fs::path> Named(const fs::path& dir, const char* stem, const char* ext, int n) {
  std::vector<fs::path> paths;
  for (int i = 0; i < n; ++i) paths.push_back(dir / (stem + std::to_string(i) + ext));
  return paths;
}

int Key(const fs::path& dir, int n, int width, bool withReference) {
  cv::setNumThreads(1);  // the key's own cost: one frame on one thread
  TProject a, b, c, d;
  std::vector<Bitmap24> photos = Frames(Named(dir, "photo", ".jpg", n), width, a);
  std::vector<Bitmap24> empty = withReference ? Frames({dir / "empty0.jpg"}, width, d) : std::vector<Bitmap24>();
  if (withReference && empty.size() != 1) return 1;
  const cv::Mat reference = withReference ? View(empty.front()) : cv::Mat();
  std::vector<Bitmap24> masks = Frames(Named(dir, "mask", ".png", n), width, b);
  std::vector<Bitmap24> whites = Frames(Named(dir, "white", ".png", n), width, c);
  if (photos.size() != static_cast<size_t>(n) || masks.size() != photos.size() || whites.size() != photos.size()) return 1;
  TBackdropSetting white;
  ParseBackdropMode("white", white);
  white.shadow = TBackdropSetting::Shadow::Remove;
  double worstIou = 1, worstBackdrop = 1, worstObject = 1, worstEdge = 0;
  std::vector<double> shares, ious, keyMs;
  std::vector<TKeyDoubt> reasons;
  for (int i = 0; i < n; ++i) {
    const cv::Mat shot = View(photos[static_cast<size_t>(i)]).clone();
    cv::Mat keyed = shot.clone(), alpha, truthGrey;
    const auto started = std::chrono::steady_clock::now();
    const TBackdropKey key = KeyBackdrop(keyed, white, {1, 1, 1}, &alpha, reference);
    keyMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (alpha.empty()) alpha = cv::Mat(keyed.size(), CV_8U, cv::Scalar(0));  // left as it was: nothing keyed
    cv::cvtColor(View(masks[static_cast<size_t>(i)]), truthGrey, cv::COLOR_BGR2GRAY);
    const cv::Mat truth = truthGrey >= 128, ours = alpha >= 128;
    const double iou = cv::countNonZero(truth & ours) / std::max(1.0, static_cast<double>(cv::countNonZero(truth | ours)));
    cv::Mat grown, shrunk, bandOut, bandIn;
    cv::dilate(truth, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    cv::erode(truth, shrunk, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7)));
    cv::dilate(truth, bandOut, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    cv::erode(truth, bandIn, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
    const cv::Mat band = bandOut & ~bandIn, truthWhite = View(whites[static_cast<size_t>(i)]);
    long backdrop = 0, whiteEnough = 0, object = 0, same = 0, edgePixels = 0;
    double edge = 0;
    for (int y = 0; y < keyed.rows; ++y)
      for (int x = 0; x < keyed.cols; ++x) {
        const cv::Vec3b p = keyed.at<cv::Vec3b>(y, x), q = shot.at<cv::Vec3b>(y, x), t = truthWhite.at<cv::Vec3b>(y, x);
        if (!grown.at<uint8_t>(y, x)) {
          ++backdrop;
          whiteEnough += p[0] >= 253 && p[1] >= 253 && p[2] >= 253;
        } else if (shrunk.at<uint8_t>(y, x)) {
          ++object;
          same += std::abs(p[0] - q[0]) <= 1 && std::abs(p[1] - q[1]) <= 1 && std::abs(p[2] - q[2]) <= 1;
        }
        if (band.at<uint8_t>(y, x)) {
          edge += (std::abs(p[0] - t[0]) + std::abs(p[1] - t[1]) + std::abs(p[2] - t[2])) / 3.0;
          ++edgePixels;
        }
      }
    const double b = whiteEnough / std::max(1.0, static_cast<double>(backdrop)), o = same / std::max(1.0, static_cast<double>(object));
    const double e = edge / std::max(1L, edgePixels);
    std::printf("  frame %d: IoU %.4f, backdrop within 2 of white %.2f %%, product unchanged %.2f %%, edge %.2f levels%s%s\n",
                i, iou, 100 * b, 100 * o, e, key.doubt.empty() ? "" : "; doubt: ", key.doubt.c_str());
    worstIou = std::min(worstIou, iou), worstBackdrop = std::min(worstBackdrop, b), worstObject = std::min(worstObject, o);
    worstEdge = std::max(worstEdge, e);
    shares.push_back(key.keyed ? key.objectShare : 0.0);
    ious.push_back(iou);
    reasons.push_back(key.reason);
  }
  // What the window's mask check would say of each frame, beside its true IoU.
  const std::vector<bool> jumps = ShareJumps(shares);
  int doubted = 0, doubtedBad = 0, bad = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const bool doubt = jumps[i] || reasons[i] != TKeyDoubt::None;
    doubted += doubt, bad += ious[i] < 0.95, doubtedBad += doubt && ious[i] < 0.95;
  }
  std::printf("mask check: %d of %d frames doubted; of the %d with IoU under 0.95, %d doubted\n", doubted,
              static_cast<int>(shares.size()), bad, doubtedBad);
  std::printf("key: %.0f ms a frame (median, one thread)\n", Median(keyMs));
  std::printf("worst: IoU %.4f, backdrop %.2f %%, product %.2f %%, edge %.2f levels\n", worstIou, 100 * worstBackdrop,
              100 * worstObject, worstEdge);
  return 0;
}

int Even(const fs::path& dir, int n, int width, const fs::path& steady = {}) {
  TProject project, masks, steadyProject;
  std::vector<Bitmap24> photos = Frames(Named(dir, "photo", ".jpg", n), width, project);
  // The same shots without the flicker: what each frame's light should come back to.
  std::vector<Bitmap24> unflickered = steady.empty() ? std::vector<Bitmap24>() : Frames(Named(steady, "photo", ".jpg", n), width, steadyProject);
  std::vector<Bitmap24> truth = Frames(Named(dir, "mask", ".png", n), width, masks);
  if (photos.size() != static_cast<size_t>(n) || truth.size() != photos.size()) return 1;
  // As the export takes them: from the work pictures the project holds.
  std::vector<cv::Mat> pictures;
  for (int i = 0; i < n; ++i) {
    const Bitmap24* work = project.Layers().GetItem(i)->DisplayBitmap();
    pictures.push_back(cv::Mat(work->Height(), work->Width(), CV_8UC3, const_cast<uint8_t*>(work->Data()), work->Stride()));
  }
  TEvenLightReport told;
  const std::vector<cv::Vec3d> gains = EvenLightGains(pictures, &told);
  std::printf("even light says: %s\n", !told.anything ? "nothing stands still, nothing evened"
                                        : told.untold.empty() ? "every frame told"
                                                              : (std::to_string(told.untold.size()) + " frames named, nothing still tells them").c_str());
  TBackdropSetting keep;
  keep.evenLight = true;
  // Per channel: a gain off in one channel is a colour that flickers.
  cv::Vec3d low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9), rawLow = low, rawHigh = high, offLow = low, offHigh = high;
  // Where no frame is clipped: a blown white tells nothing of its exposure, and no gain brings it back.
  // And away from where the product and its shadow go in any frame: what is
  // backdrop throughout, so only the light changes there.
  cv::Mat unclipped(View(photos[0]).size(), CV_8U, cv::Scalar(255)), anywhere(unclipped.size(), CV_8U, cv::Scalar(0));
  for (int i = 0; i < n; ++i) {
    std::vector<cv::Mat> channels;
    cv::split(View(photos[static_cast<size_t>(i)]), channels);
    for (const cv::Mat& c : channels) unclipped &= c < 245;
    cv::Mat product;
    cv::cvtColor(View(truth[static_cast<size_t>(i)]), product, cv::COLOR_BGR2GRAY);
    anywhere |= product >= 32;
  }
  const int reach = unclipped.cols / 5 | 1;
  cv::dilate(anywhere, anywhere, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(reach, reach)));
  unclipped &= ~anywhere;
  // Frame by frame against the same frame without the flicker, over the
  // backdrop that neither clips (smoothed, so grain picks no pixel): the
  // scene's own light is in both, so the two differ by the gain's error
  // alone, and the region need not be the same in every frame.
  std::vector<cv::Vec3d> ratios;
  cv::Vec3d level(0, 0, 0);
  double share = 0;
  for (int i = 0; unflickered.size() == photos.size() && i < n; ++i) {
    cv::Mat frame = View(photos[static_cast<size_t>(i)]).clone(), grey, near, smooth, steadySmooth;
    const cv::Mat still = View(unflickered[static_cast<size_t>(i)]);
    cv::cvtColor(View(truth[static_cast<size_t>(i)]), grey, cv::COLOR_BGR2GRAY);
    cv::dilate(grey >= 32, near, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 31)));
    cv::blur(frame, smooth, cv::Size(5, 5));
    cv::blur(still, steadySmooth, cv::Size(5, 5));
    cv::Mat region = ~near;
    std::vector<cv::Mat> a, b;
    cv::split(smooth, a);
    cv::split(steadySmooth, b);
    for (size_t c = 0; c < 3; ++c) region &= (a[c] < 240) & (b[c] < 240) & (a[c] > 16);
    KeyBackdrop(frame, keep, gains[static_cast<size_t>(i)]);
    const cv::Scalar even = cv::mean(frame, region), was = cv::mean(still, region);
    cv::Vec3d ratio;
    for (int c = 0; c < 3; ++c) ratio[c] = even[c] / std::max(1.0, was[c]), level[c] += was[c] / n;
    ratios.push_back(ratio);
    share += cv::countNonZero(region) / static_cast<double>(region.total()) / n;
  }
  if (!ratios.empty()) {
    cv::Vec3d apart;
    for (int c = 0; c < 3; ++c) {
      double least = 1e9, most = -1e9;
      for (const cv::Vec3d& r : ratios) least = std::min(least, r[c]), most = std::max(most, r[c]);
      apart[c] = (most - least) / least * level[c];
    }
    std::printf("frame by frame against the same frame without the flicker, over its own backdrop that neither clips "
                "(%.0f %% of the frame): %.2f levels apart after (blue %.2f, green %.2f, red %.2f)\n",
                100 * share, std::max({apart[0], apart[1], apart[2]}), apart[0], apart[1], apart[2]);
  }
  for (int i = 0; i < n; ++i) {
    cv::Mat frame = View(photos[static_cast<size_t>(i)]).clone(), grey, backdrop;
    cv::cvtColor(View(truth[static_cast<size_t>(i)]), grey, cv::COLOR_BGR2GRAY);
    cv::dilate(grey >= 32, backdrop, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(31, 31)));
    backdrop = ~backdrop & unclipped;  // the backdrop well away from the product, where it is not blown
    const cv::Scalar raw = cv::mean(frame, backdrop);
    KeyBackdrop(frame, keep, gains[static_cast<size_t>(i)]);
    const cv::Scalar even = cv::mean(frame, backdrop);
    const cv::Scalar steadyMean =
        unflickered.size() == photos.size() ? cv::mean(View(unflickered[static_cast<size_t>(i)]), backdrop) : cv::Scalar();
    for (int c = 0; c < 3; ++c) {
      rawLow[c] = std::min(rawLow[c], raw[c]), rawHigh[c] = std::max(rawHigh[c], raw[c]);
      low[c] = std::min(low[c], even[c]), high[c] = std::max(high[c], even[c]);
      const double off = even[c] - steadyMean[c];
      offLow[c] = std::min(offLow[c], off), offHigh[c] = std::max(offHigh[c], off);
    }
  }
  auto worst = [](const cv::Vec3d& a, const cv::Vec3d& b) { return std::max({b[0] - a[0], b[1] - a[1], b[2] - a[2]}); };
  std::printf("backdrop mean across %d frames (%.0f %% of the frame: never clipped, never product or shadow), the worst channel: "
              "%.2f levels apart before, %.2f after\n",
              n, 100.0 * cv::countNonZero(unclipped) / static_cast<double>(unclipped.total()), worst(rawLow, rawHigh), worst(low, high));
  if (unflickered.size() == photos.size())
    std::printf("against the same frames without the flicker (the scene's own changes taken out): %.2f levels apart after "
                "(blue %.2f, green %.2f, red %.2f)\n",
                worst(offLow, offHigh), offHigh[0] - offLow[0], offHigh[1] - offLow[1], offHigh[2] - offLow[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "key" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "reference")))
    return Key(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), argc == 6);
  if (mode == "even" && (argc == 5 || argc == 6))
    return Even(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), argc == 6 ? fs::path(argv[5]) : fs::path());
  std::cerr << "usage: bench_backdrop key DIR N W [reference] | even DIR N W [UNFLICKERED]\n";
  return 2;
}
