/*
 * Picks the command from the first argument and passes the whole argument list on, so each command
 * finds its own name at index 0 and starts reading at 1. Two commands are carried out here:
 * building a movie from JPEG frames and listing the installed designs. The others are handed to
 * their own functions. Results go to out and complaints to err. The returned status is 0 for
 * success, 1 when the work failed and 2 when the command line was wrong.
 */
#include "tools/CliCommands.h"

#include <filesystem>
#include <fstream>

#include "common/ImageKit7.h"
#include "common/appUtil.h"
#include "editor/export/DesignExport.h"
#include "editor/export/SwfList.h"
#include "tools/AlignCommand.h"
#include "tools/ExportCommand.h"
#include "tools/ProjectCommand.h"

namespace kav {

namespace {

constexpr const char* Usage =
    "usage: kavelin-cli swf --width W --height H OUT.swf FRAME.jpg...\n"
    "  Writes the PC data file (SWF movie) from baseline JPEG frames, one frame each.\n"
    "       kavelin-cli project [--json] FILE.kvj\n"
    "  Prints the project file as the editor reads it: photos, rotation, guides, trimming box.\n"
    "       kavelin-cli export swf PROJECT.kvj OUT.swf --width W\n"
    "  Writes the PC data file of a saved project, W (1 to 2500) pixels wide.\n"
    "       kavelin-cli export mobile PROJECT.kvj OUT.swf\n"
    "  Writes the mobile data file: 160-pixel frames in the mobile template, 3 per second.\n"
    "       kavelin-cli export page PROJECT.kvj OUTDIR --theme T --design D --width W [--no-help]\n"
    "  Writes a web page set: the design's files and the PC data file kavdata.swf.\n"
    "       kavelin-cli align PROJECT.kvj -o OUT.kvj [--method object|image] [--axis x|y|both]\n"
    "                         [--reference NAME] [--keep NAME]... [--json]\n"
    "  Aligns the photos (the first, or the reference, stays) and writes the project with the new offsets.\n"
    "       kavelin-cli designs\n"
    "  Lists the installed themes and their designs.\n";

// Collects all arguments first, then checks them, and writes the movie only once each frame has
// passed. Options and file names may be mixed in any order; among the file names the first is the
// output and the rest are frames in the order given.
int SwfCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Zero stands for "not given". The parser accepts nothing below 1, so a given value can never be
  // mistaken for it.
  int width = 0, height = 0;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--width" || a == "--height") {
      if (i + 1 >= args.size()) {
        err << "kavelin-cli: " << a << " needs a value\n";
        return 2;
      }
      int& target = a == "--width" ? width : height;
      // The increment moves i onto the value, so the message below quotes the value while a still
      // names the option.
      if (!ParseWholeNumber(args[++i], 1, TSwfList::MaxSide, target)) {
        err << "kavelin-cli: " << a << " must be a whole number from 1 to " << TSwfList::MaxSide << ", not '"
            << args[i] << "'\n";
        return 2;
      }
    } else if (a.starts_with("--")) {
      // Only a double dash marks an option here; a name starting with a single dash is taken as a
      // file.
      err << "kavelin-cli: unknown option " << a << "\n" << Usage;
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (width == 0 || height == 0) {
    err << "kavelin-cli: --width and --height are required\n" << Usage;
    return 2;
  }
  if (positional.size() < 2) {
    err << "kavelin-cli: give the output file and at least one frame\n" << Usage;
    return 2;
  }
  TSwfList list;
  list.SetWidth(width);
  list.SetHeight(height);
  // Index 0 is the output file, so the frames start at 1. The first bad frame ends the command
  // before anything is written.
  for (size_t i = 1; i < positional.size(); ++i) {
    // The same rule as jpeg2swf: plain, JPEG and whole.
    std::string why;
    if (!IKCheckJpegFrame(positional[i], why)) {
      err << "kavelin-cli: " << why << "\n";
      return 1;
    }
    list.Add(positional[i]);
  }
  // Counted after the loop, so the message can give the full number of frames. Exactly MaxFrames
  // is still accepted.
  if (list.Count() > TSwfList::MaxFrames) {
    err << "kavelin-cli: " << list.Count() << " frames given; a movie holds at most " << TSwfList::MaxFrames << "\n";
    return 1;
  }
  std::string error;
  if (!list.WritePcMovie(positional[0], error)) {
    err << "kavelin-cli: " << error << "\n";
    return 1;
  }
  out << "wrote " << positional[0] << " (" << list.Count() << " frames, " << width << " x " << height << ")\n";
  return 0;
}

// Prints each theme with its designs indented below it. No themes at all is an error, but a design
// without its preview picture is only marked in the list and the status stays 0.
int DesignsCommand(std::ostream& out, std::ostream& err) {
  const std::filesystem::path templ = GetTemplateDir();
  const auto themes = ListThemes(templ);
  if (themes.empty()) {
    err << "kavelin-cli: no designs are installed in " << templ.string() << "\n";
    return 1;
  }
  for (const std::string& theme : themes) {
    out << theme << "\n";
    for (const std::string& design : ListDesigns(templ / theme)) {
      std::error_code ec;
      // With the error code passed in, a missing or unreadable path yields false instead of an
      // exception, so one broken design does not stop the listing.
      const bool whole = std::filesystem::is_regular_file(templ / theme / design / "prev.jpg", ec);
      out << "  " << design << (whole ? "" : "  (not installed properly: no prev.jpg)") << "\n";
    }
  }
  return 0;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The same text serves two cases. Help that was asked for goes to out with status 0; an empty
  // command line is a mistake, so it goes to err with status 2. Testing for empty first also
  // guards the args[0] reads.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << Usage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "swf") return SwfCommand(args, out, err);
  if (args[0] == "project") return ProjectCommand(args, out, err);
  if (args[0] == "export") return ExportCommand(args, out, err);
  if (args[0] == "align") return AlignCommand(args, out, err);
  if (args[0] == "designs" && args.size() == 1) return DesignsCommand(out, err);
  err << "kavelin-cli: unknown command '" << args[0] << "'\n" << Usage;
  return 2;
}

}  // namespace kav
