#pragma once
// Runs a shell script as a child process with a time limit, collecting what it
// prints. The script's own process group is killed when the limit passes or the
// caller cancels, so no tool it started is left running.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace kav {

struct TScriptResult {
  enum Kind { Exited, CannotStart, TimedOut, Cancelled };
  Kind kind = CannotStart;
  int exitCode = -1;   // for Exited; 128 + signal when a signal ended it
  std::string output;  // standard output and error together, at most 64 KiB
};

// `/bin/sh -e SCRIPT`: the first failing line ends the script.
TScriptResult RunShellScript(const std::filesystem::path& script, std::chrono::milliseconds limit,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace kav
