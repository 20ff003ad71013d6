#pragma once
// Pixlotte without a window: `pixlotte --width N|--height N [--overwrite]
// [--no-enlarge] -o OUTDIR FILE...`, with the window's conversion rules.
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/ImageChange.h"

namespace kav {

struct TBatchOptions {
  int size = 1000;
  bool fitWidth = true;
  bool overwrite = false;
  bool skipEnlarging = false;
  std::filesystem::path outputFolder;
};

struct TBatchResult {
  int written = 0;
  int failed = 0;
};

// The output path of a source: the output folder and the source's file name.
std::filesystem::path OutputPathFor(const std::filesystem::path& folder, const std::string& source);

// Converts every file, two at a time; `onFailure` hears each file that failed
// or was skipped (one call at a time).
TBatchResult ConvertAll(const std::vector<std::string>& files, const TBatchOptions& options,
                        const std::function<void(const std::string& file, TImageChange::Outcome)>& onFailure);

// The command line (without the program name); returns the exit status.
int PixlotteCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
