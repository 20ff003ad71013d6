/*
 * Turns the frames a job has made into the output its kind asks for. MakeExportWriter picks the
 * writer; its Check refuses bad requests before work starts, its MakeSink gives the place where
 * frames are taken by index, and its Write builds the output from that sink. Write casts the sink
 * back to the type its own MakeSink made, so it must be handed that very sink, and only after each
 * frame has been taken. A step that fails returns false and has filled in the failure, which the
 * caller can show as it is.
 */
#include "editor/export/ExportWriters.h"

#include <cmath>

#include "common/AtomicFile.h"
#include "common/ScriptRun.h"
#include "common/VideoFile.h"
#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/SwfList.h"
#include "swf/SwfReader.h"

namespace kav {

namespace fs = std::filesystem;

// The mobile movie's tools, the installed designs and the preview's pages are looked up from this
// folder. A request that names none gets the result of GetExeDir.
std::filesystem::path ProgramFolderOf(const TExportRequest& request) {
  return request.programFolder.empty() ? GetExeDir() : request.programFolder;
}

// The check for a target that is a single file: its folder must exist and the target itself must
// not be a folder. A file already there is no reason to refuse.
bool TExportWriter::Check(const TExportRequest& request, TExportFailure& failure) const {
  std::error_code ec;
  // A bare name such as "spin.swf" has an empty parent path, which would fail the folder test, so
  // the current folder stands in for it.
  const fs::path folder = request.target.parent_path().empty() ? fs::path(".") : request.target.parent_path();
  if (!fs::is_directory(folder, ec)) {
    failure = {TExportFailure::Target, request.target.string(), "the folder does not exist"};
    return false;
  }
  if (fs::is_directory(request.target, ec)) {
    failure = {TExportFailure::Target, request.target.string(), "a folder, not a file"};
    return false;
  }
  return true;
}

// Called from several maker threads at once. Whichever frame comes first, not necessarily frame 0,
// settles the quality, and the others are encoded with the same one.
bool TJpegFrames::Take(size_t index, const IKImage& frame, TExportFailure& failure) {
  if (!decided_) {
    std::lock_guard lock(deciding_);  // the other maker thread waits for the one quality
    // Asked again under the lock: a thread that waited here finds the quality already settled and
    // must not work it out a second time.
    if (!decided_) {
      quality_ = IKMatchingQuality(frame, format_, jpegQuality_, cancel_);
      // Set after quality_, because a thread that sees decided_ goes on to read quality_ without
      // taking the lock.
      decided_ = true;
    }
  }
  // Encoding happens outside the lock, so the threads hold each other up only while the quality is
  // being settled.
  auto jpeg = std::make_shared<const std::vector<uint8_t>>(IKFrameBytes(frame, format_, quality_));
  if (jpeg->empty()) {
    // Indexes count from 0, the user's frames from 1: index 0 is reported as "frame 1".
    failure = {TExportFailure::Frame, "frame " + std::to_string(index + 1), "the frame cannot be encoded"};
    return false;
  }
  jpegs_.at(index) = std::move(jpeg);  // each index once: no two threads share a slot
  if (index == 0 && keepFirst_) first_ = IKShare(frame);
  return true;
}

// The names are fixed in advance by index, so three frames become 0.jpg, 1.jpg and 2.jpg in
// `folder`. Files() therefore lists them in frame order, whatever order the threads finish in.
TJpegFrameFiles::TJpegFrameFiles(size_t count, int quality, fs::path folder) : quality_(quality) {
  for (size_t i = 0; i < count; ++i) files_.push_back(folder / (std::to_string(i) + ".jpg"));
}

// Each frame goes straight to its own file, so no encoded frame is held in memory and no lock is
// needed between indexes.
bool TJpegFrameFiles::Take(size_t index, const IKImage& frame, TExportFailure& failure) {
  const fs::path& file = files_.at(index);
  if (IKJpegFileSave(file, frame, quality_)) return true;
  failure = {TExportFailure::Frame, file.string(),
             "the frame cannot be written" + (IKLastError().empty() ? std::string() : ": " + IKLastError())};
  return false;
}

// Leaves the finished movie in `bytes` for the caller to write. The page writer depends on this
// split: it builds the movie before it touches the folder and writes it after the pages.
bool BuildCheckedPcMovie(const TJpegFrames& jpegs, const TMadeFrames& frames, const fs::path& target,
                         std::vector<uint8_t>& bytes, TExportFailure& failure) {
  TSwfList list;
  for (const auto& jpeg : jpegs.Jpegs()) list.AddJpeg(jpeg);
  list.SetRows(frames.rows);
  list.SetHotspots(frames.hotspots);
  list.SetZoom(frames.zoom);
  list.SetWidth(frames.width);
  list.SetHeight(frames.height);
  std::string error;
  if (!list.BuildPcMovie(target, bytes, error)) {
    failure = {TExportFailure::Movie, target.string(), error};
    return false;
  }
  // The movie is read back as a viewer would before anything replaces the target.
  SwfFile written;
  // A movie that reads well but has the wrong number of frames is refused too. The reader may have
  // left no error in that case, hence the text of our own.
  if (!ReadSwf(bytes, written, error) || written.frameCount != list.Count()) {
    failure = {TExportFailure::Movie, target.string(), error.empty() ? "the written file is not complete" : error};
    return false;
  }
  return true;
}

bool WriteMovieBytes(const fs::path& target, const std::vector<uint8_t>& bytes, TExportFailure& failure) {
  std::string error;
  if (!WriteFileAtomic(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error)) {
    failure = {TExportFailure::Movie, target.string(), error};
    return false;
  }
  return true;
}

namespace {

// Keeps the encoded frames in memory and makes one file of them. The && in Write matters: the
// target is written only when the build and the reading back have both succeeded.
class TPcMovieWriter : public TExportWriter {
 public:
  std::unique_ptr<TFrameSink> MakeSink(const TMadeFrames& frames, const TExportRequest&) const override {
    // The last argument is false because nothing here needs the first frame's pixels once it is
    // encoded.
    return std::make_unique<TJpegFrames>(frames.count, SwfFrameQuality, false);
  }
  bool Write(TFrameSink& sink, const TMadeFrames& frames, const TExportRequest& request, const std::atomic<bool>&,
             TExportFailure& failure) const override {
    std::vector<uint8_t> bytes;
    return BuildCheckedPcMovie(static_cast<TJpegFrames&>(sink), frames, request.target, bytes, failure) &&
           WriteMovieBytes(request.target, bytes, failure);
  }
};

// Makes its movie with outside tools: the frames lie as files in the job's work folder, the frame
// list writes a shell script for them, and Write waits for that script to end before it judges the
// result.
class TMobileMovieWriter : public TExportWriter {
 public:
  int ExtraSteps() const override { return 1; }  // the tools' run

  // The tools read JPEG files.
  std::unique_ptr<TFrameSink> MakeSink(const TMadeFrames& frames, const TExportRequest&) const override {
    return std::make_unique<TJpegFrameFiles>(frames.count, SwfFrameQuality, frames.workFolder);
  }
  bool Write(TFrameSink& sink, const TMadeFrames& frames, const TExportRequest& request,
             const std::atomic<bool>& cancel, TExportFailure& failure) const override {
    TSwfList list;
    // A phone's movie is one ring: the first row.
    const auto& files = static_cast<TJpegFrameFiles&>(sink).Files();
    // Files are in frame order, row after row, so 72 files in 2 rows give a ring of 36 and files 0
    // to 35 are used. The max keeps a row count of 0 from dividing by zero.
    const size_t ring = files.size() / static_cast<size_t>(std::max(1, frames.rows));
    for (size_t i = 0; i < ring; ++i) list.Add(files[i].string());
    const TMobileFolders folders{ProgramFolderOf(request), frames.workFolder};
    std::string error;
    fs::path missing;
    // An empty path means no script was made. `missing` then tells the two causes apart: when set,
    // it names a tool that was not found; when empty, the reason is in `error`.
    const fs::path script = list.WriteMobileMovie(request.target, folders, error, &missing);
    if (script.empty()) {
      failure = missing.empty() ? TExportFailure{TExportFailure::Movie, request.target.string(), error}
                                : TExportFailure{TExportFailure::ToolMissing, missing.string(), "not found"};
      return false;
    }
    // Blocks this thread until the script ends, the request's time limit passes or the job is
    // cancelled.
    const TScriptResult run = RunShellScript(script, request.toolLimit, &cancel);
    // The output may become the failure's text, so the line ends and spaces at its end are cut off
    // first.
    std::string output = run.output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    // Only a script that ended by itself goes on to the checks below; the three other endings
    // return here with a failure of their own.
    switch (run.kind) {
      case TScriptResult::CannotStart:
        failure = {TExportFailure::Tool, "/bin/sh", output};
        return false;
      case TScriptResult::TimedOut:
        failure = {TExportFailure::TimedOut, request.target.string(), output};
        return false;
      case TScriptResult::Cancelled:
        failure = {TExportFailure::Cancelled, {}, "cancelled"};
        return false;
      case TScriptResult::Exited:
        break;
    }
    // The tools' own words are the better explanation. Only when they said nothing does the text
    // become, for example, "ended with status 2".
    if (run.exitCode != 0) {
      failure = {TExportFailure::Tool, script.string(),
                 output.empty() ? "ended with status " + std::to_string(run.exitCode) : output};
      return false;
    }
    // A status of 0 is not taken as proof: the target must also have a size above zero.
    if (GetFileSize(request.target) <= 0) {
      failure = {TExportFailure::Movie, request.target.string(), "the tools ended without writing it"};
      return false;
    }
    return true;
  }
};

// A page set's picture frames beside their description (`description`'s
// folder): each frame's file, then the description, which names them all, last.
std::string FrameFileName(IKFrameFormat format, size_t index) {
  // Index 7 gives "f007.webp", or "f007.avif" for AVIF. Three digits are enough for 1000 frames,
  // as indexes end at 999. The page is told its first frame's name through this same function, so
  // both stay in step.
  char name[32];
  std::snprintf(name, sizeof name, "f%03zu%s", index, format == IKFrameFormat::Avif ? ".avif" : ".webp");
  return name;
}

// Used in place of a movie when the frames are not JPEG. The description is gathered in memory
// while the frame files are written, and goes to disk only after the last of them has succeeded.
bool WriteFrameFiles(const TJpegFrames& encoded, const TMadeFrames& frames, const fs::path& description,
                     TExportFailure& failure) {
  const char* type = encoded.Format() == IKFrameFormat::Avif ? "image/avif" : "image/webp";
  const auto& all = encoded.Jpegs();
  // After the format line come lines such as "frames 36", "rows 1", "size 400 300" and "type
  // image/webp". "alpha 1" appears only for frames with alpha; without it there is no such line at
  // all.
  std::string text = std::string(kFramesFormat) + "\nframes " + std::to_string(all.size()) + "\nrows " + std::to_string(frames.rows) + "\nsize " +
                     std::to_string(frames.width) + " " + std::to_string(frames.height) + "\ntype " + type + "\n" +
                     (frames.alpha ? "alpha 1\n" : "") +
                     ExtraLines(frames.hotspots, frames.zoom);
  std::string error;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string name = FrameFileName(encoded.Format(), i);
    const fs::path file = description.parent_path() / name;
    if (!WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(all[i]->data()), all[i]->size()), error)) {
      failure = {TExportFailure::Frame, file.string(), error};
      return false;
    }
    // Only the bare name is noted, since the frames lie in the description's own folder. The order
    // of these lines is the frame order.
    text += "frame " + name + "\n";
  }
  if (WriteFileAtomic(description, text, error)) return true;
  failure = {TExportFailure::Movie, description.string(), error};
  return false;
}

// Outputs written into a folder: the page files, then the data file beside them.
class TPageWriter : public TExportWriter {
 public:
  // Takes the place of the base check rather than adding to it, because here the target must be an
  // existing folder, which the base check refuses.
  bool Check(const TExportRequest& request, TExportFailure& failure) const override {
    std::error_code ec;
    if (!fs::is_directory(request.target, ec)) {
      failure = {TExportFailure::Target, request.target.string(), "no such folder"};
      return false;
    }
    return true;
  }
  // The poster is made of the first frame's own pixels.
  std::unique_ptr<TFrameSink> MakeSink(const TMadeFrames& frames, const TExportRequest& request) const override {
    // The first frame's pixels are kept only when the derived writer names a poster; the request
    // decides the picture format of the frames.
    return std::make_unique<TJpegFrames>(frames.count, SwfFrameQuality, !Poster().empty(), request.frames);
  }
  // The order is fixed: the movie is built in memory, the pages are copied, the poster is written
  // over them, and the data file goes last.
  bool Write(TFrameSink& sink, const TMadeFrames& frames, const TExportRequest& request,
             const std::atomic<bool>& cancel, TExportFailure& failure) const override {
    const auto& jpegs = static_cast<TJpegFrames&>(sink);
    // JPEG frames go together into one movie file. In another format each frame becomes a file of
    // its own and the data file is their description.
    const bool dataFile = jpegs.Format() == IKFrameFormat::Jpeg;
    // The movie is made and checked first, so a failure leaves the folder as it was.
    std::vector<uint8_t> bytes;
    const fs::path data = DataFile(request);
    if (dataFile && !BuildCheckedPcMovie(jpegs, frames, data, bytes, failure)) return false;
    // The last look at cancel. From here on files are put into the folder, and the steps below run
    // through to their end or to a failure.
    if (cancel) {
      failure = {TExportFailure::Cancelled, {}, "cancelled"};
      return false;
    }
    std::string error;
    // The poster stays empty when the writer has none or when no first frame was kept, and the
    // poster steps below are then passed over.
    TViewerElement shape{frames.width, frames.height, jpegs.First().Empty() ? std::string() : Poster()};
    // Only picture frames need these two: the page is told the description's name and the file of
    // the first frame.
    if (!dataFile) {
      shape.src = data.filename().string();
      shape.firstFrame = FrameFileName(jpegs.Format(), 0);
    }
    // The page names the poster's file, or holds the poster itself when it is small enough.
    TViewerElement page = shape;
    // Only the copy for the page may get the inlined poster. `shape` keeps the file name, which is
    // needed below, as the poster's file is written in both cases.
    if (!shape.poster.empty())
      if (std::string inlined = InlinePoster(jpegs.First(), shape, jpegs.Format()); !inlined.empty())
        page.poster = std::move(inlined);
    if (!CopyPages(request, page, error)) {
      failure = {TExportFailure::Design, request.target.string(), error};
      return false;
    }
    // After the design's files, so that none of them takes the poster's place.
    if (!shape.poster.empty() && !WritePoster(jpegs.First(), shape, request.target / shape.poster, error)) {
      failure = {TExportFailure::Movie, (request.target / shape.poster).string(), error};
      return false;
    }
    // Written after the design's files, so that a design's file of the same name cannot replace
    // the data just made.
    return dataFile ? WriteMovieBytes(data, bytes, failure) : WriteFrameFiles(jpegs, frames, data, failure);
  }

 protected:
  // Called once the movie has passed its check and before the poster and the data file are
  // written. `shape.poster` may be a file name, the inlined poster itself, or empty.
  virtual bool CopyPages(const TExportRequest& request, const TViewerElement& shape, std::string& error) const = 0;
  // The poster's file name beside the page; none for a page that is only looked at here.
  virtual std::string Poster() const { return {}; }
};

// Fills the target with a copy of the chosen design, a poster, a snippet for embedding where the
// page yields one, and the data. Its Check adds rules on the design to the folder check it
// inherits.
class TPageSetWriter : public TPageWriter {
 public:
  bool Check(const TExportRequest& request, TExportFailure& failure) const override {
    if (!TPageWriter::Check(request, failure)) return false;
    // An installed design is never written over, neither its own folder nor another's.
    const fs::path templates = ProgramFolderOf(request) / "template";
    if (IsSameFolder(request.target, request.design) || IsInsideFolder(request.target, templates)) {
      failure = {TExportFailure::Target, request.target.string(), "a folder of the installed designs"};
      return false;
    }
    std::error_code ec;
    if (!fs::is_directory(request.design, ec)) {
      failure = {TExportFailure::Design, request.design.string(), "no such design"};
      return false;
    }
    return true;
  }
  // The name depends on the frame format. The page's source and the list of page files are both
  // taken from here, so a name changed here changes in them too.
  fs::path DataFile(const TExportRequest& request) const override {
    return request.target / (request.frames == IKFrameFormat::Jpeg ? "kavdata.swf" : kFramesFile);
  }
  fs::path Page(const TExportRequest& request) const override { return request.target / "kavzoom.html"; }
  // Lists the data file, the poster and the snippet first, then the design's files except prev.jpg
  // and prev.html.
  std::vector<std::string> PageFiles(const TExportRequest& request) const override {
    std::vector<std::string> files{DataFile(request).filename().string(), kPosterFile, kEmbedFile};
    for (const std::string& name : ListFiles(request.design))
      if (name != "prev.jpg" && name != "prev.html") files.push_back(name);
    return files;
  }

 protected:
  // The design must be copied first, since the snippet is cut from the page as it stands in the
  // target, already fitted to this export.
  bool CopyPages(const TExportRequest& request, const TViewerElement& shape, std::string& error) const override {
    if (!CopyDesign(request.design, request.target, request.useHelp, error, shape)) return false;
    // The design's page as written, its viewer element cut out for a page of the user's own.
    std::string page;
    if (!ReadWholeFile(request.target / "kavzoom.html", page, error, size_t{4} << 20)) return false;
    const std::string snippet = EmbedSnippet(page);
    // A page that yields no snippet is no failure: the export goes on without that file.
    return snippet.empty() || WriteFileAtomic(request.target / kEmbedFile, snippet, error);
  }
  std::string Poster() const override { return kPosterFile; }
};

// Names no poster, so no first frame is kept and no poster file is written. The files have fixed
// names, so a new preview in the same folder takes the place of the last one.
class TPreviewWriter : public TPageWriter {
 public:
  fs::path DataFile(const TExportRequest& request) const override { return request.target / "tmp.swf"; }
  fs::path Page(const TExportRequest& request) const override { return request.target / "tmp.html"; }
  std::vector<std::string> PageFiles(const TExportRequest&) const override {
    return {"tmp.html", "kavzoom.js", "tmp.swf"};
  }

 protected:
  // The pages come from the program's own kavzoom folder; neither the design nor the viewer
  // element plays a part here.
  bool CopyPages(const TExportRequest& request, const TViewerElement&, std::string& error) const override {
    return CopyPreviewPages(ProgramFolderOf(request) / "kavzoom", request.target, error);
  }
};

// Frames kept as their pixels, for an output encoded from all of them at once.
class TPixelFrames : public TFrameSink {
 public:
  // The vector gets its full size at once. Take may then fill slots from several threads, as the
  // vector never grows or moves under them.
  explicit TPixelFrames(size_t count) : frames_(count) {}
  bool Take(size_t index, const IKImage& frame, TExportFailure&) override {
    frames_.at(index) = IKShare(frame);  // each index once: no two threads share a slot
    return true;
  }
  // The pointers, in frame order, lead into this object's own images, so they hold only as long as
  // the sink lives. The loop goes by reference for that reason: a copy would leave them dangling.
  std::vector<const IKImage*> Frames() const {
    std::vector<const IKImage*> all;
    for (const IKImage& f : frames_) all.push_back(&f);
    return all;
  }

 private:
  std::vector<IKImage> frames_;
};

// An output made of all its frames at once, at the request's frame rate.
class TAllFramesWriter : public TExportWriter {
 public:
  // Written as "not within" so that a NaN rate is refused too, since each comparison with NaN is
  // false. The file check follows.
  bool Check(const TExportRequest& request, TExportFailure& failure) const override {
    if (!(request.fps >= 1 && request.fps <= 60)) {
      failure = {TExportFailure::Target, request.target.string(), "the frame rate is 1 to 60 frames a second"};
      return false;
    }
    return TExportWriter::Check(request, failure);
  }
  // The limit is 256 << 20 = 268,435,456 pixels. 36 frames of 1000 x 750 make 27,000,000 and pass;
  // 72 frames of 2500 x 2000 make 360,000,000 and are refused. The cast comes first so that the
  // product is worked out in 64 bits.
  bool CheckFrames(const TMadeFrames& frames, TExportFailure& failure) const override {
    if (static_cast<int64_t>(frames.count) * frames.width * frames.height <= MaxAnimationPixels) return true;
    failure = {TExportFailure::Movie, {},
               std::to_string(frames.count) + " frames of " + std::to_string(frames.width) + " x " +
                   std::to_string(frames.height) + " are too many pixels to keep at once; choose a smaller width"};
    return false;
  }
  std::unique_ptr<TFrameSink> MakeSink(const TMadeFrames& frames, const TExportRequest&) const override {
    return std::make_unique<TPixelFrames>(frames.count);
  }
};

// An animated WebP or GIF that loops forever.
class TAnimationWriter : public TAllFramesWriter {
 public:
  explicit TAnimationWriter(IKAnimation format) : format_(format) {}
  // Cancel is looked at only once, before the encoding: the save is a single call that is not
  // given the flag.
  bool Write(TFrameSink& sink, const TMadeFrames&, const TExportRequest& request, const std::atomic<bool>& cancel,
             TExportFailure& failure) const override {
    if (cancel) {
      failure = {TExportFailure::Cancelled, {}, "cancelled"};
      return false;
    }
    // The rate becomes a whole number of milliseconds for each frame: 12 a second gives 83.3, so
    // 83; 60 gives 16.7, so 17.
    const int delay = std::max(1, static_cast<int>(std::lround(1000.0 / request.fps)));
    if (IKAnimationFileSave(request.target, static_cast<TPixelFrames&>(sink).Frames(), delay, format_, SwfFrameQuality))
      return true;
    failure = {TExportFailure::Movie, request.target.string(),
               IKLastError().empty() ? "the picture cannot be written" : IKLastError()};
    return false;
  }

 private:
  IKAnimation format_;
};

// A video of the spin: each frame once a turn, H.264 in MP4 or VP9 in WebM by the target's name.
class TVideoWriter : public TAllFramesWriter {
 public:
  int ExtraSteps() const override { return 1; }  // the encoding
  bool Check(const TExportRequest& request, TExportFailure& failure) const override {
    TVideoCodec codec;
    // The target's name alone decides the codec, so another ending is refused here, before any
    // frame is made.
    if (!VideoCodecFor(request.target, codec)) {
      failure = {TExportFailure::Target, request.target.string(), "a video is an .mp4 or a .webm file"};
      return false;
    }
    if (request.turns < 1 || request.turns > 10) {
      failure = {TExportFailure::Target, request.target.string(), "a video turns 1 to 10 times"};
      return false;
    }
    return TAllFramesWriter::Check(request, failure);
  }
  bool Write(TFrameSink& sink, const TMadeFrames& frames, const TExportRequest& request,
             const std::atomic<bool>& cancel, TExportFailure& failure) const override {
    TVideoCodec codec;
    // The result needs no look: Check has already refused a target without a codec.
    VideoCodecFor(request.target, codec);
    TVideoFile video;
    std::string error;
    // The video runs at a whole rate, so 29.97 becomes 30 and 12.5 becomes 13. Check's range of 1
    // to 60 keeps it from reaching 0.
    const int fps = static_cast<int>(std::lround(request.fps));
    bool ok = video.Open(request.target, codec, frames.width, frames.height, fps, 0, error);
    const std::vector<const IKImage*> all = static_cast<TPixelFrames&>(sink).Frames();
    // The same frames are sent again for each turn: 36 frames, 3 turns and 12 a second make 108
    // frames, or 9 seconds.
    for (int turn = 0; ok && turn < request.turns; ++turn)
      for (const IKImage* frame : all) {
        if (cancel) {
          failure = {TExportFailure::Cancelled, {}, "cancelled"};
          return false;  // the half video goes with `video`
        }
        // The break leaves only the inner loop; it is `ok`, now false, that ends the outer one and
        // leads to the failure below.
        if (!(ok = video.Write(IKBitmapFromDib(*frame), error))) break;
      }
    // Finish is tried only when each frame went in. A failed open, write or finish ends in the one
    // failure below, with its reason in `error`.
    if (ok && video.Finish(error)) return true;
    failure = {TExportFailure::Movie, request.target.string(), error};
    return false;
  }
};

}  // namespace

// PcMovie, and a value outside the enum, reach the last line, which agrees with RulesOf falling
// back to its first row. With no default label, a compiler that warns about unhandled enum values
// can point out a kind added without a case.
std::unique_ptr<TExportWriter> MakeExportWriter(TExportKind kind) {
  switch (kind) {
    case TExportKind::MobileMovie: return std::make_unique<TMobileMovieWriter>();
    case TExportKind::PageSet: return std::make_unique<TPageSetWriter>();
    case TExportKind::HtmlPreview: return std::make_unique<TPreviewWriter>();
    case TExportKind::AnimatedWebp: return std::make_unique<TAnimationWriter>(IKAnimation::Webp);
    case TExportKind::AnimatedGif: return std::make_unique<TAnimationWriter>(IKAnimation::Gif);
    case TExportKind::Video: return std::make_unique<TVideoWriter>();
    case TExportKind::PcMovie: break;
  }
  return std::make_unique<TPcMovieWriter>();
}

}  // namespace kav
