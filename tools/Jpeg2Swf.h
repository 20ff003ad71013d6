#pragma once
// jpeg2swf: JPEG pictures into a movie, one per frame, re-encoded at a quality.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

int Jpeg2SwfCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
