#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace kav {

// Runs one kavelin-cli command line (without the program name); returns the
// exit status. Messages go to `out` and `err`.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
