#pragma once
// One writer per export output: what it refuses before any frame is made, the
// sink that takes the frames' pixels as they are made and encodes them in the
// output's own format, and how it turns them into its files. The export job
// (ExportJob) picks the writer of its kind.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ImageKit7.h"
#include "editor/export/ExportKind.h"
#include "editor/export/LayerToSwf.h"
#include "editor/project/BackdropSetting.h"
#include "swf/MovieDescription.h"

namespace kav {

// What the user asked for.
class TFrameCache;

struct TExportRequest {
  TExportKind kind = TExportKind::PcMovie;
  std::filesystem::path target;         // the data file, or the folder the output goes into
  int32_t width = 0;                    // the frame width; the kind's own when it fixes one
  std::filesystem::path design;         // page set: the design's folder
  bool useHelp = true;                  // page set: the viewer's help on
  std::filesystem::path programFolder;  // tools, templates and pages; the program's folder when empty
  std::chrono::milliseconds toolLimit{30000};
  TFrameCache* frameCache = nullptr;    // frames made before, kept for the next export (the window's)
  int sampleFrames = 0;                 // at most this many frames, evenly spaced (a preview); 0 for all
  double fps = 12;                      // animated outputs and video: frames a second (1 to 60)
  int turns = 1;                        // video: how many times the spin goes round (1 to 10)
  IKFrameFormat frames = IKFrameFormat::Jpeg;  // page set: the frames' format (JPEG: the data file)
  int zoomWidth = 0;                    // page set: deep-zoom pyramids up to this width; 0 for none
  std::optional<TBackdropSetting> backdrop;  // in place of the project's backdrop setting
};

// The frames' shared facts: how many, their size, the job's own folder.
struct TMadeFrames {
  size_t count = 0;
  int32_t width = 0, height = 0;
  std::filesystem::path workFolder;
  int rows = 1;  // the rows the frames make, row by row
  std::vector<TDescribedHotspot> hotspots = {};  // where the project's hotspots are on the frames
  std::optional<TZoomTiles> zoom = {};           // the frames' deep-zoom pyramids, when they have them
  bool alpha = false;                            // whether the frames have an alpha channel
};

// The quality the data files' JPEG frames are encoded at.
inline constexpr int SwfFrameQuality = 85;

// Frames encoded in memory, each once, as they come: JPEG for what the data
// files embed, or a page set's WebP or AVIF frames. The first frame's pixels
// are kept too, where a poster is made of them.
// WebP and AVIF take the quality that keeps the first frame made as like
// itself as the data file's JPEG keeps it (IKMatchingQuality).
class TJpegFrames : public TFrameSink {
 public:
  TJpegFrames(size_t count, int quality, bool keepFirst, IKFrameFormat format = IKFrameFormat::Jpeg)
      : jpegs_(count), quality_(quality), decided_(format == IKFrameFormat::Jpeg), jpegQuality_(quality),
        keepFirst_(keepFirst), format_(format) {}
  bool Take(size_t index, const IKImage& frame, TExportFailure& failure) override;
  const std::vector<std::shared_ptr<const std::vector<uint8_t>>>& Jpegs() const { return jpegs_; }
  const IKImage& First() const { return first_; }
  IKFrameFormat Format() const { return format_; }
  // WebP and AVIF encode far slower than a photo decodes: more frames at once,
  // up to half the machine's threads (each encode holds its own buffers).
  int FramesAtOnce() const override {
    return format_ == IKFrameFormat::Jpeg ? 2 : std::clamp(static_cast<int>(std::thread::hardware_concurrency() / 2), 2, 4);
  }
  void WatchCancel(const std::atomic<bool>& cancel) override { cancel_ = &cancel; }

 private:
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> jpegs_;
  std::mutex deciding_;
  IKFrameQuality quality_;
  std::atomic<bool> decided_;  // quality_ is written once, before this is set
  const std::atomic<bool>* cancel_ = nullptr;
  int jpegQuality_;
  bool keepFirst_;
  IKFrameFormat format_;
  IKImage first_;
};



// Frames written as JPEG files into a folder (N.jpg), for tools that take files.
class TJpegFrameFiles : public TFrameSink {
 public:
  TJpegFrameFiles(size_t count, int quality, std::filesystem::path folder);
  bool Take(size_t index, const IKImage& frame, TExportFailure& failure) override;
  const std::vector<std::filesystem::path>& Files() const { return files_; }

 private:
  std::vector<std::filesystem::path> files_;
  int quality_;
};

class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  // Progress steps after the frames (a tool's run).
  virtual int ExtraSteps() const { return 0; }
  // Refuses what cannot be written before any work.
  virtual bool Check(const TExportRequest& request, TExportFailure& failure) const;
  // Refuses a plan the output cannot hold, before any frame is made.
  virtual bool CheckFrames(const TMadeFrames&, TExportFailure&) const { return true; }
  // The data file the output holds.
  virtual std::filesystem::path DataFile(const TExportRequest& request) const { return request.target; }
  // The page a browser opens of the output; empty for a movie alone.
  virtual std::filesystem::path Page(const TExportRequest&) const { return {}; }
  // Every file of the output a browser may read, relative to its folder.
  virtual std::vector<std::string> PageFiles(const TExportRequest&) const { return {}; }
  // Where the frames go as they are made, encoded in the output's format.
  virtual std::unique_ptr<TFrameSink> MakeSink(const TMadeFrames& frames, const TExportRequest& request) const = 0;
  // Makes the output of the frames in `sink`; an earlier output stays whole when this fails.
  virtual bool Write(TFrameSink& sink, const TMadeFrames& frames, const TExportRequest& request,
                     const std::atomic<bool>& cancel, TExportFailure& failure) const = 0;
};

std::unique_ptr<TExportWriter> MakeExportWriter(TExportKind kind);

// The PC data file of the frames, read back and checked in memory before it is
// put in place atomically.
bool BuildCheckedPcMovie(const TJpegFrames& jpegs, const TMadeFrames& frames, const std::filesystem::path& target,
                         std::vector<uint8_t>& bytes, TExportFailure& failure);
bool WriteMovieBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes, TExportFailure& failure);

// The folder of the program's own pages and tools.
std::filesystem::path ProgramFolderOf(const TExportRequest& request);

}  // namespace kav
