#pragma once
// One writer per export output: what it refuses before any frame is made, and
// how it turns the made frames into its files. The export job (ExportJob) picks
// the writer of its kind.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/export/ExportKind.h"
#include "editor/export/LayerToSwf.h"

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
};

// The frames of a plan, made in the job's own folder.
struct TMadeFrames {
  std::vector<std::filesystem::path> files;
  int32_t width = 0, height = 0;
  std::filesystem::path workFolder;
};

class TExportWriter {
 public:
  virtual ~TExportWriter() = default;
  // Progress steps after the frames (a tool's run).
  virtual int ExtraSteps() const { return 0; }
  // Refuses what cannot be written before any work.
  virtual bool Check(const TExportRequest& request, TExportFailure& failure) const;
  // The data file the output holds.
  virtual std::filesystem::path DataFile(const TExportRequest& request) const { return request.target; }
  // The page a browser opens of the output; empty for a movie alone.
  virtual std::filesystem::path Page(const TExportRequest&) const { return {}; }
  // Every file of the output a browser may read, relative to its folder.
  virtual std::vector<std::string> PageFiles(const TExportRequest&) const { return {}; }
  // Makes the output; an earlier output stays whole when this fails.
  virtual bool Write(const TMadeFrames& frames, const TExportRequest& request, const std::atomic<bool>& cancel,
                     TExportFailure& failure) const = 0;
};

std::unique_ptr<TExportWriter> MakeExportWriter(TExportKind kind);

// The PC data file of the frames, read back and checked in memory before it is
// put in place atomically.
bool BuildCheckedPcMovie(const TMadeFrames& frames, const std::filesystem::path& target, std::vector<uint8_t>& bytes,
                         TExportFailure& failure);
bool WriteMovieBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes, TExportFailure& failure);

// The folder of the program's own pages and tools.
std::filesystem::path ProgramFolderOf(const TExportRequest& request);

}  // namespace kav
