/*
 * Runs the alignment on a saved project and writes a new project file with the resulting photo
 * offsets. The words become options, the file is read into a plain state, and a live project is
 * loaded from that state for measuring. The offsets found are then copied back into the plain
 * state, which is what gets written. A photo has the same index in the series and in the result,
 * and the printing relies on it. Exit status 2 means a wrong command line, including a photo name
 * the project lacks; 1 means another step failed; doubts about the fit still end in 0.
 */
#include "tools/AlignCommand.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "common/IniFile.h"
#include "editor/project/PrjLoad.h"
#include "editor/project/PrjSave.h"
#include "editor/project/Project.h"
#include "editor/workarea/AutoAlign.h"
#include "tools/ProjectCommand.h"

namespace kav {

namespace {

constexpr const char* Usage =
    "usage: kavelin-cli align PROJECT.kvj -o OUT.kvj [--method object|image] [--axis x|y|both]\n"
    "                         [--hold turntable|object] [--reference NAME] [--keep NAME]... [--json]\n";

// Rounds to three decimals: 12.34567 becomes 12346 / 1000 = 12.346. Infinities and NaN become null
// because JSON has no spelling for them.
std::string Number(double value) { return std::isfinite(value) ? FormatIniFloat(std::round(value * 1000) / 1000) : "null"; }

// Leaves out the comma and newline after the value, which the caller adds. A turn that was not
// fitted is null, so the key is there either way.
void PrintTurn(const char* name, const TTurnFit& fit, std::ostream& out) {
  out << "  \"" << name << "\": ";
  if (!fit.fitted) {
    out << "null";
    return;
  }
  out << "{\"centre\": " << Number(fit.centre) << ", \"amplitude\": " << Number(fit.Amplitude())
      << ", \"phaseDegrees\": " << Number(fit.PhaseDegrees()) << ", \"drift\": " << Number(fit.drift)
      << ", \"rms\": " << Number(fit.rms) << "}";
}

// The JSON is put together by hand, so photo names and doubt texts must go through JsonString.
// Needs options.reference to be an index into series.photos, and both photo lists to run in the
// same order.
void PrintJson(const TAlignSeries& series, const TAlignResult& result, const TAlignOptions& options,
               std::ostream& out) {
  out << "{\n  \"method\": \"" << (options.method == TAlignMethod::Object ? "object" : "image") << "\",\n"
      << "  \"hold\": \"" << (options.hold == TAlignHold::Object ? "object" : "turntable") << "\",\n"
      << "  \"sourceX\": \"" << AxisSourceText(result.sourceX) << "\",\n"
      << "  \"sourceY\": \"" << AxisSourceText(result.sourceY) << "\",\n"
      << "  \"stillErrorX\": " << Number(result.stillErrorX) << ", \"stillErrorY\": " << Number(result.stillErrorY) << ",\n"
      << "  \"reference\": " << JsonString(series.photos[static_cast<size_t>(options.reference)].name) << ",\n"
      << "  \"vertical\": \""
      << (result.vertical == TVerticalLine::Base ? "base" : result.vertical == TVerticalLine::Top ? "top" : "picture")
      << "\",\n"
      << "  \"photos\": [";
  for (size_t i = 0; i < result.photos.size(); ++i) {
    const TPhotoMeasure& m = result.photos[i];
    out << (i ? ",\n" : "\n") << "    {\"name\": " << JsonString(series.photos[i].name)
        << ", \"found\": " << (m.found ? "true" : "false");
    // A reader must expect these four keys to be missing for a photo that was not found; the
    // others are written either way.
    if (m.found)
      out << ", \"x\": " << Number(m.x) << ", \"y\": " << Number(m.y) << ", \"residualX\": " << Number(m.residualX)
          << ", \"residualY\": " << Number(m.residualY);
    out << ", \"outlier\": " << (m.outlier ? "true" : "false") << ", \"before\": [" << m.before.x << ", "
        << m.before.y << "], \"after\": [" << m.after.x << ", " << m.after.y << "], \"exact\": [" << Number(m.exactX)
        << ", " << Number(m.exactY) << "]}";
  }
  out << "\n  ],\n";
  PrintTurn("turnX", result.turnX, out);
  out << ",\n";
  PrintTurn("turnY", result.turnY, out);
  out << ",\n  \"outliers\": [";
  bool first = true;
  // The comma operator keeps first = false under the if, so separators count outliers, not photos.
  // With the second and fifth photos as outliers, the one comma comes before the fifth.
  for (size_t i = 0; i < result.photos.size(); ++i)
    if (result.photos[i].outlier) out << (first ? "" : ", ") << JsonString(series.photos[i].name), first = false;
  out << "],\n  \"confident\": " << (result.Doubtful() ? "false" : "true") << ",\n  \"doubts\": [";
  for (size_t i = 0; i < result.doubts.size(); ++i) out << (i ? ", " : "") << JsonString(AlignDoubtText(result.doubts[i]));
  out << "],\n  \"changed\": " << result.Changed() << "\n}\n";
}

}  // namespace

int AlignCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TAlignOptions options;
  std::string input, output, reference;
  std::set<std::string> keep;
  bool json = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // One check for the options that take a value lets the branches below read args[++i] without
    // testing for the end. The next word is taken as it stands, so "-o --json" names an output
    // called --json.
    const bool valued =
        a == "-o" || a == "--method" || a == "--axis" || a == "--hold" || a == "--reference" || a == "--keep";
    if (valued && i + 1 >= args.size()) {
      err << "kavelin-cli: " << a << " needs a value\n" << Usage;
      return 2;
    }
    if (a == "-o") {
      output = args[++i];
    } else if (a == "--method") {
      const std::string v = args[++i];
      if (v != "object" && v != "image") {
        err << "kavelin-cli: --method is 'object' or 'image', not '" << v << "'\n";
        return 2;
      }
      options.method = v == "object" ? TAlignMethod::Object : TAlignMethod::Image;
    } else if (a == "--axis") {
      const std::string v = args[++i];
      if (v != "x" && v != "y" && v != "both") {
        err << "kavelin-cli: --axis is 'x', 'y' or 'both', not '" << v << "'\n";
        return 2;
      }
      options.axis = v == "x" ? TAlignAxis::X : v == "y" ? TAlignAxis::Y : TAlignAxis::Both;
    } else if (a == "--hold") {
      const std::string v = args[++i];
      if (v != "turntable" && v != "object") {
        err << "kavelin-cli: --hold is 'turntable' or 'object', not '" << v << "'\n";
        return 2;
      }
      options.hold = v == "object" ? TAlignHold::Object : TAlignHold::Turntable;
    } else if (a == "--reference") {
      reference = args[++i];
    } else if (a == "--keep") {
      keep.insert(args[++i]);
    } else if (a == "--json") {
      json = true;
    } else if (a.starts_with("-") && a.size() > 1) {
      err << "kavelin-cli: unknown option " << a << "\n" << Usage;
      return 2;
    } else if (input.empty()) {
      input = a;
    } else {
      err << "kavelin-cli: one project at a time\n" << Usage;
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    // Never the input in place unless asked by name: -o is required.
    err << "kavelin-cli: give the project and -o with the file to write\n" << Usage;
    return 2;
  }
  TProjectState file;
  std::string error;
  if (!ReadProjectFile(input, file, error)) {
    err << "kavelin-cli: cannot read the project file: " << error << "\n";
    return 1;
  }
  // As for an export: never written over one of the project's photos, however spelled.
  for (const TPhotoState& item : file.photos) {
    // Passing ec makes equivalent() report an error there instead of throwing. An output that does
    // not exist yet gives no match, so a new file name passes.
    std::error_code ec;
    if (!item.path.empty() && std::filesystem::equivalent(item.path, output, ec) && !ec) {
      err << "kavelin-cli: " << output << " is one of the project's photos\n";
      return 1;
    }
  }
  TProject project;
  Bitmap24 work;
  project.Layers().SetDrawTarget(&work);
  if (!LoadProject(file, project, error)) {
    err << "kavelin-cli: " << error << "\n";
    return 1;
  }
  TAlignSeries series = TAlignSeries::Of(project.Layers());
  // Names can be matched only now, as the series comes from the loaded layers. Without
  // --reference, options.reference keeps its default; a name that matches nothing leaves it so
  // too, and the check below ends the run.
  for (size_t i = 0; i < series.photos.size(); ++i) {
    if (series.photos[i].name == reference) options.reference = static_cast<int>(i);
    series.photos[i].keep = keep.contains(series.photos[i].name);
  }
  // Starts from the names asked for and strikes out those the project has. With --keep a.jpg
  // --keep z.jpg and only a.jpg loaded, z.jpg remains and is reported; of several, the first in
  // sorted order is named.
  std::set<std::string> unknown = keep;
  if (!reference.empty()) unknown.insert(reference);
  for (const TAlignPhoto& p : series.photos) unknown.erase(p.name);
  if (!unknown.empty()) {
    err << "kavelin-cli: no photo named '" << *unknown.begin() << "' in the project\n";
    return 2;
  }
  // A project of rows aligns row by row about one axis.
  const TAlignResult result =
      AlignRows(series.photos, options, project.State().RowsHold() ? project.State().rowCount : 1);
  if (!result.Ok()) {
    err << "kavelin-cli: " << AlignFailureText(result.failure) << "\n";
    return 1;
  }
  // The file's own entries keep their paths as written; only the offsets of
  // the photos measured change, each found by its path, never by its place (an
  // entry the load skipped, such as a second photo of the same name, keeps its own).
  std::map<std::string, size_t> measured;
  // emplace keeps the first index if two layers share a file name.
  for (int i = 0; i < project.Layers().Count(); ++i)
    measured.emplace(project.Layers().GetItem(i)->FileName(), static_cast<size_t>(i));
  for (TPhotoState& item : file.photos) {
    const auto found = measured.find(item.path);
    if (found == measured.end() || found->second >= result.photos.size()) continue;
    if (result.photos[found->second].found)
      item.SetExact(result.photos[found->second].exactX, result.photos[found->second].exactY);
    // Erased after its first match, whether or not the photo was found, so a later entry with the
    // same path fails the lookup and keeps its offset.
    measured.erase(found);
  }
  // Comes after the alignment has been checked, so a run that fails there leaves the output
  // untouched.
  if (!WriteProjectFile(output, file, error)) {
    err << "kavelin-cli: " << error << "\n";
    return 1;
  }
  // With --json the outliers and doubts are part of the object on out, and this step sends nothing
  // to err.
  if (json) {
    PrintJson(series, result, options, out);
  } else {
    out << "wrote " << output << " (" << result.Changed() << " of " << result.photos.size() << " photos moved";
    if (result.turnX.fitted)
      out << "; orbit " << Number(result.turnX.Amplitude()) << " px, drift " << Number(result.turnX.drift)
          << " px, jitter " << Number(result.turnX.rms) << " px";
    out << ")\n";
    for (size_t i = 0; i < result.photos.size(); ++i) {
      if (!result.photos[i].found) err << "kavelin-cli: " << series.photos[i].name << ": not measured, left as it was\n";
      // The distance joins both axes: residuals of 3 and 4 give 5 px.
      if (result.photos[i].outlier)
        err << "kavelin-cli: " << series.photos[i].name << ": far off the turn (" << Number(std::hypot(result.photos[i].residualX, result.photos[i].residualY))
            << " px), check it\n";
    }
    for (const TAlignResult::TDoubt& d : result.doubts) err << "kavelin-cli: doubtful: " << AlignDoubtText(d) << "\n";
  }
  return 0;
}

}  // namespace kav
