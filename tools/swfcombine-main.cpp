// swfcombine, the mobile export's second tool.
#include <iostream>

#include "common/appUtil.h"
#include "tools/SwfCombineTool.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "swfcombine")) return 0;
  return kav::SwfCombineCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
