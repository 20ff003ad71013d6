// jpeg2swf, the mobile export's first tool.
#include <iostream>

#include "common/appUtil.h"
#include "tools/Jpeg2Swf.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "jpeg2swf")) return 0;
  return kav::Jpeg2SwfCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
