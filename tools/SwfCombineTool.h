#pragma once
// swfcombine: a movie placed into a named instance of a template movie.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

int SwfCombineCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
