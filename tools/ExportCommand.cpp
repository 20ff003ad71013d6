/*
 * Runs one export from the command line. The kind named first picks the rules, which decide
 * whether a width is asked for and in what range, while the kind itself decides which other
 * options exist. The words fill one request, which goes through the job in a fixed order: check
 * the request, load the project, merge the backdrop options, prepare, run. Progress and warnings
 * go to err, the lines about what was written to out, so a script can read them apart. Exit status
 * 2 means a wrong command line, 1 a refusal or failure after that, and 0 may still come with
 * warnings.
 */
#include "tools/ExportCommand.h"

#include <mutex>

#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/ExportJob.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/Project.h"
#include "editor/workarea/CropCoverage.h"

namespace kav {

namespace {

constexpr const char* Usage =
    "usage: kavelin-cli export swf PROJECT.kvj OUT.swf --width W\n"
    "       kavelin-cli export mobile PROJECT.kvj OUT.swf\n"
    "       kavelin-cli export page PROJECT.kvj OUTDIR --theme T --design D --width W [--no-help]\n"
    "                               [--frames jpeg|webp|avif] [--zoom-width W]\n"
    "       kavelin-cli export webp|gif PROJECT.kvj OUT --width W [--fps F]\n"
    "       kavelin-cli export video PROJECT.kvj OUT.mp4|OUT.webm --width W [--fps F] [--turns N]\n"
    "  any of them: [--backdrop keep|white|#RRGGBB] [--shadow keep|soften|remove] [--even-light]\n"
    "               [--backdrop-reference EMPTY.jpg]\n";

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "(none installed)" : text;
}

// One line per finished frame, so scripts and logs can read it; frames finish on two threads.
class TProgressLine : public TExportProgress {
 public:
  explicit TProgressLine(std::ostream& err) : err_(err) {}
  void Advanced(int done, int total) override {
    std::lock_guard lock(lock_);
    // The lock keeps a line in one piece when both threads report at once. min() caps a count that
    // runs past the total, so 13 of 12 prints as 12 of 12, and the flush shows the line without
    // waiting for more output.
    err_ << "frame " << std::min(done, total) << " of " << total << "\n" << std::flush;
  }

 private:
  std::ostream& err_;
  std::mutex lock_;
};

void Report(std::ostream& err, const TExportFailure& failure) {
  err << "kavelin-cli: " << ExportFailureText(failure) << (failure.file.empty() ? "" : " " + failure.file) << ": "
      << failure.detail << "\n";
}

}  // namespace

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The size is tested first, so args[1] is not read when the kind is missing. HtmlPreview has a
  // kind of its own but is refused here like an unknown word.
  const std::optional<TExportKind> kind = args.size() >= 2 ? ExportKindNamed(args[1]) : std::nullopt;
  if (!kind || *kind == TExportKind::HtmlPreview) {
    err << "kavelin-cli: export what? 'swf', 'mobile', 'page', 'webp', 'gif' or 'video'\n" << Usage;
    return 2;
  }
  const TExportRules& rules = RulesOf(*kind);
  const bool page = *kind == TExportKind::PageSet;
  const bool video = *kind == TExportKind::Video;
  // The loop below matches an option only if the kind has it, so --fps after swf, or --turns after
  // gif, ends in the unknown option message.
  const bool animated = *kind == TExportKind::AnimatedWebp || *kind == TExportKind::AnimatedGif || video;
  TExportRequest request;
  request.kind = *kind;
  std::string theme, design;
  std::vector<std::string> files;
  // What the backdrop options name; the rest of the setting is the project's.
  bool modeAsked = false, shadowAsked = false, evenLightAsked = false, referenceAsked = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (page && (args[i] == "--theme" || args[i] == "--design") && i + 1 < args.size()) {
      (args[i] == "--theme" ? theme : design) = args[i + 1];
      ++i;
    } else if (animated && args[i] == "--fps") {
      // A missing value becomes empty text instead of a read past the end of args.
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      int fps = 0;
      if (!ParseWholeNumber(value, 1, 60, fps)) {
        err << "kavelin-cli: --fps must be a whole number from 1 to 60, not '" << value << "'\n";
        return 2;
      }
      request.fps = fps;
    } else if (video && args[i] == "--turns") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (!ParseWholeNumber(value, 1, 10, request.turns)) {
        err << "kavelin-cli: --turns must be a whole number from 1 to 10, not '" << value << "'\n";
        return 2;
      }
    } else if (page && args[i] == "--frames") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (value == "jpeg") request.frames = IKFrameFormat::Jpeg;
      else if (value == "webp") request.frames = IKFrameFormat::Webp;
      else if (value == "avif") request.frames = IKFrameFormat::Avif;
      else {
        err << "kavelin-cli: --frames is jpeg, webp or avif, not '" << value << "'\n";
        return 2;
      }
    } else if (page && args[i] == "--zoom-width") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (!ParseWholeNumber(value, 1, TZoomPass::MaxWidth, request.zoomWidth)) {
        err << "kavelin-cli: --zoom-width must be a whole number from 1 to " << TZoomPass::MaxWidth << ", not '"
            << value << "'\n";
        return 2;
      }
    } else if (args[i] == "--backdrop-reference") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (value.empty()) {
        err << "kavelin-cli: --backdrop-reference names a photo of the empty backdrop\n";
        return 2;
      }
      // Continues from the setting gathered so far, so the backdrop options add up in whatever
      // order they come.
      TBackdropSetting backdrop = request.backdrop.value_or(TBackdropSetting{});
      backdrop.reference = value;
      referenceAsked = true;
      request.backdrop = backdrop;
    } else if (args[i] == "--backdrop" || args[i] == "--shadow" || args[i] == "--even-light") {
      TBackdropSetting backdrop = request.backdrop.value_or(TBackdropSetting{});
      const std::string option = args[i];
      // --even-light takes no value, so the word after it is left for the next turn of the loop.
      const std::string value = option == "--even-light" ? "" : (i + 1 < args.size() ? args[++i] : "");
      if (option == "--even-light") {
        backdrop.evenLight = true;
        evenLightAsked = true;
      } else if (option == "--shadow") {
        const auto shadow = ParseShadow(value);
        if (!shadow) {
          err << "kavelin-cli: --shadow is keep, soften or remove, not '" << value << "'\n";
          return 2;
        }
        backdrop.shadow = *shadow;
        shadowAsked = true;
      } else if (!ParseBackdropMode(value, backdrop)) {
        err << "kavelin-cli: --backdrop is keep, white, transparent or a colour #RRGGBB, not '" << value << "'\n";
        return 2;
      } else {
        modeAsked = true;
      }
      request.backdrop = backdrop;
    } else if (page && args[i] == "--no-help") {
      request.useHelp = false;
    } else if (args[i] == "--width" && rules.AsksWidth()) {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (!ParseWholeNumber(value, rules.minWidth, rules.maxWidth, request.width)) {
        err << "kavelin-cli: --width must be a whole number from " << rules.minWidth << " to " << rules.maxWidth
            << ", not '" << value << "'\n";
        return 2;
      }
    } else if (args[i].starts_with("--")) {
      err << "kavelin-cli: unknown option " << args[i] << "\n" << Usage;
      return 2;
    } else {
      // Order counts: the project comes first, the output second. A word with a single dash lands
      // here as well.
      files.push_back(args[i]);
    }
  }
  // A width of 0 stands for one that was not given.
  if (files.size() != 2 || (rules.AsksWidth() && request.width == 0) || (page && (theme.empty() || design.empty()))) {
    err << "kavelin-cli: give the project, the output " << (page ? "folder, --theme, --design" : "file")
        << (rules.AsksWidth() ? " and --width" : "") << "\n" << Usage;
    return 2;
  }
  std::string error;
  if (page && !FindDesign(GetTemplateDir(), theme, design, request.design, error)) {
    // The start of the error text decides which list is offered, so this depends on the wording
    // FindDesign uses. An unknown theme gets the list of themes, another failure the designs of
    // that theme.
    const bool noTheme = error.starts_with("no theme");
    err << "kavelin-cli: " << error << "; "
        << (noTheme ? "themes: " + Joined(ListThemes(GetTemplateDir()))
                    : "designs of " + theme + ": " + Joined(ListDesigns(GetTemplateDir() / theme)))
        << "\n";
    return 1;
  }
  // Design and target must be in the request before the job is built from it. The backdrop may
  // follow later, through SetBackdrop.
  request.target = files[1];
  TExportJob job(request);
  TExportFailure failure;
  // Everything that can be refused is refused before a photo is decoded.
  if (!job.CheckRequest(failure)) {
    Report(err, failure);
    return 1;
  }
  TProjectState file;
  if (!ReadProjectFile(files[0], file, error)) {
    err << "kavelin-cli: cannot read the project file: " << error << "\n";
    return 1;
  }
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  // Each photo is decoded once, for its frame: the load reads only sizes,
  // unless even light needs every photo's picture at work size first.
  const bool evenLight = evenLightAsked || file.backdrop.evenLight;
  if (!LoadProject(
          file, project, error,
          [&](int done, int total) { err << "loading photo " << done << " of " << total << "\n" << std::flush; },
          evenLight ? TPhotoReading::Pictures : TPhotoReading::SizesOnly)) {
    err << "kavelin-cli: " << error << "\n";
    return 1;
  }
  const std::vector<std::string> edged =
      PhotosWithEdges(PhotoRects(project.Layers()), project.Layers().WorkSize(), project.Corners());
  if (!edged.empty()) {
    err << "kavelin-cli: warning: the trimming box reaches past " << edged.size()
        << " photo(s), whose frames will show black edges:";
    for (const std::string& name : edged) err << " " << name;
    err << "\n";
  }
  if (request.backdrop) {
    // Options override their own part of the project's setting, no more.
    TBackdropSetting merged = project.State().backdrop;
    // The commas make this one statement under the if, so the colour moves together with its mode.
    if (modeAsked) merged.mode = request.backdrop->mode, merged.red = request.backdrop->red,
                   merged.green = request.backdrop->green, merged.blue = request.backdrop->blue;
    if (shadowAsked) merged.shadow = request.backdrop->shadow;
    if (evenLightAsked) merged.evenLight = true;
    if (referenceAsked) merged.reference = request.backdrop->reference;
    job.SetBackdrop(merged);
  }
  TProgressLine progress(err);
  // The || stops at a failed Prepare, so Run starts only on a prepared job.
  if (!job.Prepare(project, failure) || !job.Run(&progress, failure)) {
    Report(err, failure);
    return 1;
  }
  const int total = project.Layers().Count();
  const std::filesystem::path data = job.DataFile();
  // The export has succeeded by now; these notes do not change the exit status.
  for (const std::string& doubt : job.BackdropDoubts()) err << "kavelin-cli: the backdrop of " << doubt << "\n";
  if (!job.EvenLightTold())
    err << "kavelin-cli: even light: nothing in the photos' backdrop stands still to tell their light by (a backdrop "
           "blown white, or none); the frames keep their light as shot\n";
  for (const std::string& photo : job.EvenLightUntold())
    err << "kavelin-cli: even light: nothing still tells the light of " << photo
        << " (its backdrop blown white); it is left as shot among the others\n";
  // A kind with a size budget reports bytes instead of the picture size. Reaching the budget
  // exactly already warns, as the test is >=, and the status is still 0. A budget of 250000 would
  // print as 250 KB.
  if (rules.sizeBudget > 0) {
    const int64_t size = GetFileSize(data);
    out << "wrote " << data.string() << " (" << total << " frames, " << size << " bytes)\n";
    if (size >= rules.sizeBudget)
      err << "kavelin-cli: the file is over " << rules.sizeBudget / 1000
          << " KB; some phones cannot show it. A lower trimming box or fewer photos make it smaller.\n";
    return 0;
  }
  // A page set gets two lines on out: the page, then the data file.
  if (page) out << "wrote the page set " << job.Page().string() << "\n";
  out << "wrote " << data.string() << " (" << total << " frames, " << job.Plan().MovieWidth() << " x "
      << job.Plan().MovieHeight() << ")\n";
  return 0;
}

}  // namespace kav
