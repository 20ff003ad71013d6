/*
 * Turns the list of frames into a movie in one of two ways. The PC movie is built in memory as one
 * set of Flash objects (the description, a picture and a rectangle per frame, then the placements)
 * and saved to bytes, which WritePcMovie puts at the target in a single atomic write. For the
 * mobile movie a shell script of two tool commands is written and its path handed back. Both check
 * the list before they write, and neither changes it.
 */
#include "editor/export/SwfList.h"

#include "common/AtomicFile.h"
#include "common/appUtil.h"
#include "swf/FlashObjects.h"
#include "swf/MovieDescription.h"

namespace kav {

bool TSwfList::WritePcMovie(const std::filesystem::path& target, std::string& error) const {
  std::vector<uint8_t> bytes;
  if (!BuildPcMovie(target, bytes, error)) return false;
  return WriteFileAtomic(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool TSwfList::BuildPcMovie(const std::filesystem::path& target, std::vector<uint8_t>& bytes,
                            std::string& error) const {
  if (frames_.empty()) {
    error = "no frames to write";
    return false;
  }
  if (Count() > MaxFrames) {
    error = "too many frames: " + std::to_string(Count()) + " (at most " + std::to_string(MaxFrames) + ")";
    return false;
  }
  // 72 frames in 3 rows make 24 a row; 73 leave one over and are refused. SetRows keeps rows_ at 1
  // or more, so the division holds.
  if (Count() % rows_ != 0) {
    error = std::to_string(Count()) + " frames do not make " + std::to_string(rows_) + " rows";
    return false;
  }
  if (width_ < 1 || width_ > MaxSide || height_ < 1 || height_ > MaxSide) {
    error = "a movie is 1 to " + std::to_string(MaxSide) + " pixels wide and high, not " + std::to_string(width_) +
            " x " + std::to_string(height_);
    return false;
  }
  for (const TFrame& frame : frames_) {
    // A frame in memory has no path, so the file checks below do not apply to it.
    if (frame.jpeg) {
      if (frame.jpeg->empty()) {
        error = "an empty frame";
        return false;
      }
      continue;
    }
    std::error_code ec;
    // A pipe or a device would block or never end: only plain files are frames.
    if (!std::filesystem::is_regular_file(frame.path, ec)) {
      error = "not a picture file: " + frame.path;
      return false;
    }
    // The files themselves are compared, not their names, so a link to a frame or another spelling
    // of its path is caught too. A target that does not exist yet cannot be a frame.
    if (std::filesystem::exists(target, ec) && std::filesystem::equivalent(frame.path, target, ec)) {
      error = "the movie would replace its own frame " + frame.path;
      return false;
    }
  }
  try {
    // SWF measures in twentieths of a pixel: a movie 300 wide is 6000 here.
    TFlashMovie movie(0, 0, width_ * 20, height_ * 20, frameRate_, false);
    movie.SetVersion(6);
    movie.SetPixelUnits(true);
    // First, so a viewer knows the rows before the frames arrive.
    movie.AddObject(std::make_unique<TFlashTag>(TMovieDescription{Count(), rows_, hotspots_, zoom_}.Tag()));
    // One rectangle is added per frame, in list order; the loop below counts on shape i being
    // frame i.
    for (const TFrame& frame : frames_) {
      TFlashImage& image = frame.jpeg ? movie.AddImage(frame.jpeg) : movie.AddImage(frame.path);
      TFlashShape& shape = movie.AddRectangle(0, 0, width_, height_);
      shape.FillWithImage(image);
    }
    for (int i = 0; i < Count(); ++i) {
      TFlashPlaceObject& place = movie.PlaceObject(movie.Shape(static_cast<size_t>(i)), 1);
      // All frames share depth 1. The move flag makes each later one replace the picture already
      // there.
      if (i > 0) place.SetMoveFlag(true);
      movie.ShowFrame(1);
    }
    movie.BuildBody();
    // Emptied only once the body is built, so a refusal above leaves the caller's bytes as they
    // were.
    bytes.clear();
    movie.SaveToStream(bytes);
  } catch (const ESWFError& e) {
    error = e.what();
    return false;
  }
  return true;
}

std::filesystem::path TSwfList::WriteMobileMovie(const std::filesystem::path& target, const TMobileFolders& folders,
                                                 std::string& error, std::filesystem::path* missing) const {
  namespace fs = std::filesystem;
  if (frames_.empty() || Count() > MaxFrames) {
    error = frames_.empty() ? "no frames to write"
                            : "too many frames: " + std::to_string(Count()) + " (at most " +
                                  std::to_string(MaxFrames) + ")";
    return {};
  }
  const fs::path jpeg2swf = folders.program / "jpeg2swf", swfcombine = folders.program / "swfcombine",
                 templ = folders.program / "template_m" / "kavmobile.swf";
  std::error_code ec;
  for (const fs::path& needed : {jpeg2swf, swfcombine, templ})
    if (!fs::is_regular_file(needed, ec)) {
      error = "missing " + needed.string();
      if (missing) *missing = needed;
      return {};
    }
  const fs::path movie = folders.work / "motmp1.swf", script = folders.work / "motmp.sh";
  fs::remove(movie, ec);
  fs::remove(script, ec);
  // Every path is one quoted word: nothing in a file name can reach the shell.
  const std::string m = ShellQuote(movie.string());
  // The rate and quality are fixed here: the list's own frame rate, size and rows play no part in
  // the script.
  std::string line1 = ShellQuote(jpeg2swf.string()) + " " + "-r 3 -q " + "72" + " -o " + m + " ";
  for (const TFrame& frame : frames_) {
    if (frame.path.empty()) {
      error = "the mobile tools take frame files only";
      return {};
    }
    line1 += " " + ShellQuote(frame.path);
  }
  const std::string line2 = ShellQuote(swfcombine.string()) + " -o " + ShellQuote(target.string()) + " " +
                            ShellQuote(templ.string()) + " loadRect_mc=" + m;
  if (!WriteFileAtomic(script, {line1, "\n", line2, "\n"}, error)) return {};
  return script;
}

}  // namespace kav
