#pragma once
// Pixlotte without a window: `pixlotte --width N|--height N [--overwrite]
// [--no-enlarge] -o OUTDIR FILE...`, with the window's conversion rules.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/ImageChange.h"

namespace kav {

struct TBatchOptions {
  int size = 1000;
  int quality = TImageChange::DefaultQuality;  // JPEG and WebP outputs
  bool fitWidth = true;
  bool overwrite = false;
  bool skipEnlarging = false;
  // A source whose output is the source itself is replaced only when this is
  // set: overwriting other files is not consent to lose the original photos.
  bool replaceSources = false;
  std::filesystem::path outputFolder;
};

// One file of a batch: where it goes, and what is decided before any work
// (nothing: it is converted).
struct TBatchItem {
  std::string source;
  std::filesystem::path output;
  std::optional<TImageChange::Outcome> decided;
};

// The batch in order: of files with the same output, the first is converted and
// the others are refused (never two writers of one file); a source that is its
// own output is refused unless the options allow replacing sources.
std::vector<TBatchItem> PlanBatch(const std::vector<std::string>& files, const TBatchOptions& options);
// The sources that would be replaced by their own resized copies.
std::vector<std::string> SourcesReplacedBy(const std::vector<std::string>& files, const std::filesystem::path& folder);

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

// Where the one window of a user listens for a second start: inside a folder
// only that user owns and may enter (the session's runtime folder when it is
// such a folder, else the private work folder), so no other user can stand in
// for it. Empty with `error` when there is no such folder.
std::filesystem::path PixlotteInstanceSocket(std::string& error);

// The command line (without the program name); returns the exit status.
int PixlotteCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kav
