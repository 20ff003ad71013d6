#include "tools/ExportCommand.h"

#include <atomic>
#include <mutex>

#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/LayerToSwf.h"
#include "editor/export/SwfList.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/Project.h"

namespace kav {

namespace {

constexpr const char* Usage =
    "usage: kavelin-cli export swf PROJECT.kvj OUT.swf --width W\n"
    "       kavelin-cli export mobile PROJECT.kvj OUT.swf\n"
    "       kavelin-cli export page PROJECT.kvj OUTDIR --theme T --design D --width W [--no-help]\n";

// Phones of the time could not show larger movies.
constexpr int64_t MobileBudget = 100000;

const char* KindText(TExportFailure::Kind kind) {
  switch (kind) {
    case TExportFailure::Photo: return "cannot read the photo";
    case TExportFailure::Frame: return "cannot write the frame";
    case TExportFailure::Movie: return "cannot write the data file";
    case TExportFailure::TooManyFrames: return "too many photos";
    case TExportFailure::WorkFolder: return "no work folder";
    case TExportFailure::NotReady: return "nothing to export";
    case TExportFailure::ToolMissing: return "missing tool or template";
    case TExportFailure::Tool: return "a mobile tool failed";
    case TExportFailure::TimedOut: return "the mobile tools did not finish in time";
    default: return "export failed";
  }
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const bool mobile = args.size() >= 2 && args[1] == "mobile";
  const bool page = args.size() >= 2 && args[1] == "page";
  if (args.size() < 2 || (args[1] != "swf" && !mobile && !page)) {
    err << "kavelin-cli: export what? 'swf', 'mobile' or 'page'\n" << Usage;
    return 2;
  }
  int width = 0;
  std::string theme, design;
  bool useHelp = true;
  std::vector<std::string> files;
  for (size_t i = 2; i < args.size(); ++i) {
    if (page && (args[i] == "--theme" || args[i] == "--design") && i + 1 < args.size()) {
      (args[i] == "--theme" ? theme : design) = args[i + 1];
      ++i;
    } else if (page && args[i] == "--no-help") {
      useHelp = false;
    } else if (args[i] == "--width" && !mobile) {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (!ParseWholeNumber(value, 1, TSwfList::MaxSide, width)) {
        err << "kavelin-cli: --width must be a whole number from 1 to " << TSwfList::MaxSide << ", not '" << value
            << "'\n";
        return 2;
      }
    } else if (args[i].starts_with("--")) {
      err << "kavelin-cli: unknown option " << args[i] << "\n" << Usage;
      return 2;
    } else {
      files.push_back(args[i]);
    }
  }
  if (mobile) width = TLayerToSwf::MobileFrameWidth;
  if (files.size() != 2 || width == 0 || (page && (theme.empty() || design.empty()))) {
    err << "kavelin-cli: give the project, the output " << (page ? "folder, --theme, --design" : "file")
        << (mobile ? "" : " and --width") << "\n" << Usage;
    return 2;
  }
  std::filesystem::path designFolder;
  std::string problem;
  if (page && !FindDesign(GetTemplateDir(), theme, design, designFolder, problem)) {
    err << "kavelin-cli: " << problem << "\n";
    return 1;
  }
  TProjectFile file;
  std::string error;
  if (!ReadProjectFile(files[0], file, error)) {
    err << "kavelin-cli: cannot read the project file: " << error << "\n";
    return 1;
  }
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  if (!LoadProject(file, project, error, [&](int done, int total) {
        err << "\rloading photo " << done << " of " << total << std::flush;
      })) {
    err << "\nkavelin-cli: " << error << "\n";
    return 1;
  }
  err << "\n";
  std::filesystem::path target = files[1];
  if (page) {
    // The page set first, then its data file beside it.
    if (!CopyDesign(designFolder, target, useHelp, error)) {
      err << "kavelin-cli: cannot write the page set: " << error << "\n";
      return 1;
    }
    target /= "kavdata.swf";
  }
  TLayerToSwf driver;
  driver.SetHeadless(project, width);
  driver.SetMobile(mobile);
  TExportFailure failure;
  std::atomic<bool> cancel{false};
  const int total = project.Layers().Count();
  std::mutex progressLock;  // frames finish on two threads
  auto progress = [&](int done) {
    std::lock_guard lock(progressLock);
    err << "\rframe " << done << " of " << total << std::flush;
  };
  if (!driver.Run(target, progress, cancel, failure)) {
    err << "\nkavelin-cli: " << KindText(failure.kind) << (failure.file.empty() ? "" : " " + failure.file) << ": "
        << failure.detail << "\n";
    return 1;
  }
  err << "\n";
  if (mobile) {
    const int64_t size = GetFileSize(files[1]);
    out << "wrote " << files[1] << " (" << total << " frames, " << size << " bytes)\n";
    if (size >= MobileBudget)
      err << "kavelin-cli: the file is over 100 KB; some phones cannot show it. A lower trimming box or fewer "
             "photos make it smaller.\n";
    return 0;
  }
  if (page) out << "wrote the page set " << (std::filesystem::path(files[1]) / "kavzoom.html").string() << "\n";
  out << "wrote " << target.string() << " (" << total << " frames, " << driver.MovieWidth() << " x "
      << driver.MovieHeight() << ")\n";
  return 0;
}

}  // namespace kav
