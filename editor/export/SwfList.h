#pragma once
// The frame list of an export: JPEG frames in frame order, as files or as
// bytes made in memory, and the size of the movie they make.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "swf/MovieDescription.h"

#include "editor/export/ExportKind.h"

namespace kav {

// Where the mobile tools and template are, and where the intermediate files go.
struct TMobileFolders {
  std::filesystem::path program;
  std::filesystem::path work;
};

class TSwfList {
 public:
  static constexpr int MaxFrames = MaxExportPhotos;
  static constexpr int32_t MaxSide = MaxFrameSide;

  void Add(const std::string& path) { frames_.push_back({path, nullptr}); }
  // A frame encoded in memory (the PC movie embeds it as it is; the mobile script takes files only).
  void AddJpeg(std::shared_ptr<const std::vector<uint8_t>> jpeg) { frames_.push_back({{}, std::move(jpeg)}); }
  int Count() const { return static_cast<int>(frames_.size()); }
  // A frame's file; empty for one in memory.
  const std::string& operator[](int index) const { return frames_.at(static_cast<size_t>(index)).path; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetWidth(int32_t w) {
    if (w > 0) width_ = w;
  }
  void SetHeight(int32_t h) {
    if (h > 0) height_ = h;
  }
  // The rows the frames turn in (a whole number that divides the frames); 1 unless set.
  void SetRows(int rows) {
    if (rows >= 1) rows_ = rows;
  }
  int Rows() const { return rows_; }
  // The hotspots the movie describes, on its frames.
  void SetHotspots(std::vector<TDescribedHotspot> spots) { hotspots_ = std::move(spots); }
  void SetZoom(std::optional<TZoomTiles> zoom) { zoom_ = std::move(zoom); }
  // Frames per second of the movie; 1 unless set (1 to 120).
  void SetFrameRate(double rate) {
    if (rate >= 1 && rate <= 120) frameRate_ = rate;
  }

  // The PC data file: one JPEG picture per frame, each shown over the last,
  // and the description of its frames and rows.
  // Returns false with `error` when nothing was written: an empty list, more
  // than MaxFrames frames, rows that do not divide them, a size outside 1..MaxSide, a frame that is no plain
  // file or no baseline JPEG, a target that is one of the frames, or a failed write.
  bool WritePcMovie(const std::filesystem::path& target, std::string& error) const;
  // The same movie's bytes, with the same refusals, for a caller that checks
  // them before writing.
  bool BuildPcMovie(const std::filesystem::path& target, std::vector<uint8_t>& bytes, std::string& error) const;

  // The script that makes the mobile data file at `target`: jpeg2swf turns the
  // frames into motmp1.swf, swfcombine puts that into the template's
  // loadRect_mc. Written as motmp.sh in the work folder, replacing the earlier
  // script and intermediate movie. Returns the script's path, or an empty path
  // with `error` when nothing was written (no frames, too many, a tool or the
  // template missing, a failed write). A missing tool or template is also
  // named in `missing`.
  std::filesystem::path WriteMobileMovie(const std::filesystem::path& target, const TMobileFolders& folders,
                                         std::string& error, std::filesystem::path* missing = nullptr) const;

 private:
  struct TFrame {
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> jpeg;
  };
  std::vector<TFrame> frames_;
  int32_t width_ = 300;
  int32_t height_ = 300;
  double frameRate_ = 1.0;
  int rows_ = 1;
  std::vector<TDescribedHotspot> hotspots_;
  std::optional<TZoomTiles> zoom_;
};

}  // namespace kav
