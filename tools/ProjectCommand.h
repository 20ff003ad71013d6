#pragma once
// kavelin-cli project: the project file as the core reads it.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

int ProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
