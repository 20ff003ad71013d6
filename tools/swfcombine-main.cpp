// swfcombine, the mobile export's second tool.
#include <iostream>

#include "tools/SwfCombineTool.h"

int main(int argc, char** argv) {
  return kav::SwfCombineCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
