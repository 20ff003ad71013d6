#include <iostream>

#include "tools/CliCommands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kav::RunCli(args, std::cout, std::cerr);
}
