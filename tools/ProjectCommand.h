#pragma once
// kavelin-cli project: the project file as the core reads it.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

// `text` as a JSON string literal.
std::string JsonString(const std::string& text);

int ProjectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
