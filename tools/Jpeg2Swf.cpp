/*
 * Re-encodes JPEG files at one quality into a scratch folder and joins the copies, in argument
 * order, into a movie as large as the widest and tallest frame. The arguments are parsed before
 * any file is touched; then each frame is checked, decoded, saved and added to a TSwfList, which
 * writes the movie at the end. The list is given paths, so the scratch folder has to outlive the
 * write. Bad arguments return 2, later failures 1.
 */
#include "tools/Jpeg2Swf.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/ImageKit7.h"
#include "common/appUtil.h"
#include "editor/export/SwfList.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage =
    "usage: jpeg2swf -r RATE -q QUALITY -o OUT.swf FRAME.jpg...\n"
    "  Writes a movie showing the JPEG frames one per frame, in the given order,\n"
    "  at RATE frames per second (1 to 120), each re-encoded at QUALITY (1 to 100).\n";

// Removes the re-encoded frames however the run ends.
struct TScratch {
  fs::path folder;
  ~TScratch() {
    // The error code keeps a failed removal from throwing out of a destructor, which would end the
    // program.
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

}  // namespace

int Jpeg2SwfCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Both ranges start at 1, so 0 can mark an option that was not given.
  int rate = 0, quality = 0;
  std::string output;
  std::vector<std::string> frames;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << Usage;
      return 0;
    }
    if (a == "-r" || a == "-q" || a == "-o") {
      if (i + 1 >= args.size()) {
        err << "jpeg2swf: " << a << " needs a value\n" << Usage;
        return 2;
      }
      const std::string& value = args[++i];
      if (a == "-o") {
        output = value;
      } else if (a == "-r" ? !ParseWholeNumber(value, 1, 120, rate) : !ParseWholeNumber(value, 1, 100, quality)) {
        err << "jpeg2swf: " << a << (a == "-r" ? " must be 1 to 120" : " must be 1 to 100") << ", not '" << value
            << "'\n";
        return 2;
      }
    } else if (a.starts_with("-")) {
      err << "jpeg2swf: unknown option " << a << "\n" << Usage;
      return 2;
    } else {
      frames.push_back(a);
    }
  }
  if (rate == 0 || quality == 0 || output.empty() || frames.empty()) {
    err << "jpeg2swf: give -r, -q, -o and at least one frame\n" << Usage;
    return 2;
  }
  if (frames.size() > static_cast<size_t>(TSwfList::MaxFrames)) {
    err << "jpeg2swf: " << frames.size() << " frames given; a movie holds at most " << TSwfList::MaxFrames << "\n";
    return 1;
  }
  std::string error;
  // Declared before the folder is made, so each return below removes it.
  TScratch scratch;
  const fs::path work = GetWorkTempDir(error);
  if (work.empty()) {
    err << "jpeg2swf: " << error << "\n";
    return 1;
  }
  // The process number keeps runs at the same time out of each other's folders.
  scratch.folder = work / ("jpeg2swf-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(scratch.folder, ec);
  TSwfList list;
  int width = 0, height = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string& frame = frames[i];
    if (!IKCheckJpegFrame(frame, error)) {
      err << "jpeg2swf: " << error << "\n";
      return 1;
    }
    const IKImage picture = IKFileLoad(frame);
    // Numbered by position, so inputs sharing a file name, such as a/1.jpg and b/1.jpg, do not
    // overwrite each other.
    const fs::path encoded = scratch.folder / (std::to_string(i) + ".jpg");
    if (picture.Empty() || !IKJpegFileSave(encoded, picture, quality)) {
      err << "jpeg2swf: cannot decode " << frame << "\n";
      return 1;
    }
    // Each side grows on its own: 640 x 480 and 480 x 640 frames give a 640 x 640 movie.
    width = std::max(width, picture.Width());
    height = std::max(height, picture.Height());
    list.Add(encoded.string());
  }
  list.SetWidth(width);
  list.SetHeight(height);
  list.SetFrameRate(rate);
  // Written to a temporary file and renamed: the size a reader sees is final.
  if (!list.WritePcMovie(output, error)) {
    err << "jpeg2swf: " << error << "\n";
    return 1;
  }
  out << "wrote " << output << " (" << frames.size() << " frames, " << width << " x " << height << ", " << rate
      << " fps)\n";
  return 0;
}

}  // namespace kav
