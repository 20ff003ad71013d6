#include "batch/PixlotteRun.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "common/appUtil.h"

namespace kav {

std::filesystem::path OutputPathFor(const std::filesystem::path& folder, const std::string& source) {
  return folder / ExtractItemName(source);
}

TBatchResult ConvertAll(const std::vector<std::string>& files, const TBatchOptions& options,
                        const std::function<void(const std::string& file, TImageChange::Outcome)>& onFailure) {
  std::atomic<size_t> next{0};
  std::atomic<int> written{0}, failed{0};
  std::mutex reportLock;
  auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      TImageChange change;
      change.SetSize(options.size);
      const auto outcome = change.Convert(files[i], OutputPathFor(options.outputFolder, files[i]), options.fitWidth,
                                          options.skipEnlarging, options.overwrite);
      if (outcome == TImageChange::Outcome::Written) {
        ++written;
        continue;
      }
      ++failed;
      std::lock_guard lock(reportLock);
      if (onFailure) onFailure(files[i], outcome);
    }
  };
  // Two files in flight: while one is being written the next decodes.
  std::thread second(work);
  work();
  second.join();
  return {written, failed};
}

int PixlotteCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: pixlotte --width N|--height N [--overwrite] [--no-enlarge] -o OUTDIR FILE...\n"
      "  Resizes each file to N pixels wide (or high), in its own format, into OUTDIR.\n";
  TBatchOptions options;
  bool sized = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << usage;
      return 0;
    }
    if (a == "--width" || a == "--height") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      int size = 0;
      if (!ParseWholeNumber(value, 10, 4000, size)) {
        err << "pixlotte: " << a << " must be a whole number from 10 to 4000, not '" << value << "'\n";
        return 2;
      }
      if (sized) {
        err << "pixlotte: give either --width or --height, once\n";
        return 2;
      }
      options.size = size;
      options.fitWidth = a == "--width";
      sized = true;
    } else if (a == "--overwrite") {
      options.overwrite = true;
    } else if (a == "--no-enlarge") {
      options.skipEnlarging = true;
    } else if (a == "-o") {
      if (i + 1 >= args.size()) {
        err << "pixlotte: -o needs a folder\n";
        return 2;
      }
      options.outputFolder = args[++i];
    } else if (a.starts_with("-")) {
      err << "pixlotte: unknown option " << a << "\n" << usage;
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (!sized || options.outputFolder.empty() || files.empty()) {
    err << "pixlotte: give --width or --height, -o OUTDIR and at least one file\n" << usage;
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.outputFolder, ec);
  if (!std::filesystem::is_directory(options.outputFolder, ec)) {
    err << "pixlotte: cannot make the output folder " << options.outputFolder.string() << "\n";
    return 1;
  }
  const TBatchResult result = ConvertAll(files, options, [&](const std::string& file, TImageChange::Outcome o) {
    err << "pixlotte: " << file << ": " << TImageChange::Describe(o) << "\n";
  });
  out << result.written << " converted, " << result.failed << " failed or skipped\n";
  return result.failed == 0 ? 0 : 1;
}

}  // namespace kav
