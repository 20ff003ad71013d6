// jpeg2swf, the mobile export's first tool.
#include <iostream>

#include "tools/Jpeg2Swf.h"

int main(int argc, char** argv) {
  return kav::Jpeg2SwfCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
