/*
 * Command line front end that puts one movie into a named instance of a template. The arguments
 * are sorted into output, template, name and movie, both inputs are read into memory, CombineSwf
 * builds the result, and only then is the output written. Each step stops the run on failure: 2
 * for bad usage, 1 for a failed read, combine or write.
 */
#include "tools/SwfCombineTool.h"

#include "common/AtomicFile.h"
#include "swf/SwfCombine.h"

namespace kav {

namespace {

constexpr const char* Usage =
    "usage: swfcombine -o OUT.swf TEMPLATE.swf NAME=MOVIE.swf\n"
    "  Writes TEMPLATE with MOVIE playing in its instance named NAME, fitted to\n"
    "  the area of the character that instance shows.\n";

// On failure `bytes` stays untouched and `error` is left for the caller to print.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) return false;
  bytes.assign(text.begin(), text.end());
  return true;
}

}  // namespace

int SwfCombineCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string output, templ, name, movie;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << Usage;
      return 0;
    }
    if (a == "-o") {
      if (i + 1 >= args.size()) {
        err << "swfcombine: -o needs a value\n" << Usage;
        return 2;
      }
      // The increment consumes the value, so the loop doesn't take it for the template. A repeated
      // -o replaces the earlier one.
      output = args[++i];
    } else if (a.starts_with("-")) {
      err << "swfcombine: unknown option " << a << "\n" << Usage;
      return 2;
    } else if (templ.empty()) {
      templ = a;
    } else if (const size_t eq = a.find('='); movie.empty() && eq != std::string::npos && eq > 0) {
      // Splits at the first equals sign: "box=a=b.swf" gives name "box" and movie "a=b.swf". With
      // "box=" the movie stays empty and the check after the loop rejects it.
      name = a.substr(0, eq);
      movie = a.substr(eq + 1);
    } else {
      err << "swfcombine: unexpected argument " << a << "\n" << Usage;
      return 2;
    }
  }
  if (output.empty() || templ.empty() || movie.empty()) {
    err << "swfcombine: give -o, the template and NAME=MOVIE\n" << Usage;
    return 2;
  }
  std::vector<uint8_t> templBytes, movieBytes, result;
  std::string error;
  if (!ReadBytes(templ, templBytes, error) || !ReadBytes(movie, movieBytes, error)) {
    err << "swfcombine: " << error << "\n";
    return 1;
  }
  if (!CombineSwf(templBytes, name, movieBytes, result, error)) {
    err << "swfcombine: " << error << "\n";
    return 1;
  }
  // Renamed into place: a reader never sees a half-written file.
  if (!WriteFileAtomic(output, std::string_view(reinterpret_cast<const char*>(result.data()), result.size()), error)) {
    err << "swfcombine: " << error << "\n";
    return 1;
  }
  out << "wrote " << output << " (" << result.size() << " bytes)\n";
  return 0;
}

}  // namespace kav
