/*
 * Answers a version request itself; otherwise RunCli gets the arguments and sets the exit code.
 */
#include <iostream>

#include "common/appUtil.h"
#include "tools/CliCommands.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "kavelin-cli")) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return kav::RunCli(args, std::cout, std::cerr);
}
