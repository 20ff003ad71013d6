#pragma once
// kavelin-cli export: the editor's exports of a saved project, without a window.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
