#pragma once
// kavelin-cli align: the alignment engine on a saved project.
#include <ostream>
#include <string>
#include <vector>

namespace kav {

int AlignCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
