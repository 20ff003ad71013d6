/*
 * Plans and runs a whole batch, and offers it as a command line. PixlotteCommandLine turns the
 * arguments into TBatchOptions and hands the files to ConvertAll, which has PlanBatch settle the
 * clashes of names before two threads share the work. Each file left to convert goes through its
 * own TImageChange, and the outcomes come back as counts and calls of onFailure.
 * PixlotteInstanceSocket is separate and picks the place where the window's single instance
 * listens.
 */
#include "batch/PixlotteRun.h"

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <set>
#include <thread>

#include "common/appUtil.h"

namespace kav {

// The source's folder is dropped, so a/1.jpg and b/1.jpg share one output; PlanBatch deals with
// that.
std::filesystem::path OutputPathFor(const std::filesystem::path& folder, const std::string& source) {
  return folder / ExtractItemName(source);
}

namespace {

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Compares the files themselves and not the spelling of their paths, so a link to the source's
  // folder is recognised too. An error, as when the output does not exist yet, counts as not the
  // same.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::vector<std::string> SourcesReplacedBy(const std::vector<std::string>& files, const std::filesystem::path& folder) {
  std::vector<std::string> replaced;
  for (const std::string& file : files)
    if (IsSameFile(file, OutputPathFor(folder, file))) replaced.push_back(file);
  return replaced;
}

std::vector<TBatchItem> PlanBatch(const std::vector<std::string>& files, const TBatchOptions& options) {
  std::vector<TBatchItem> items;
  std::set<std::string> outputs;
  for (const std::string& file : files) {
    TBatchItem item{file, OutputPathFor(options.outputFolder, file), std::nullopt};
    // The first file takes the name even if it is then refused as IsSource, so a later one of that
    // name is still SameName. Without `overwrite`, a source that is its own output stays undecided
    // here, and Convert answers Exists.
    if (!outputs.insert(item.output.lexically_normal().string()).second)
      item.decided = TImageChange::Outcome::SameName;
    else if (options.overwrite && !options.replaceSources && IsSameFile(file, item.output))
      item.decided = TImageChange::Outcome::IsSource;
    items.push_back(std::move(item));
  }
  return items;
}

TBatchResult ConvertAll(const std::vector<std::string>& files, const TBatchOptions& options,
                        const std::function<void(const std::string& file, TImageChange::Outcome)>& onFailure) {
  // Planned in full before the second thread starts; after that the items are only read, so they
  // need no lock.
  const std::vector<TBatchItem> items = PlanBatch(files, options);
  std::atomic<size_t> next{0};
  std::atomic<int> written{0}, failed{0};
  std::mutex reportLock;
  auto work = [&] {
    // Each fetch of `next` hands out an index once, so no file is taken twice. With 3 files the
    // threads draw 0, 1 and 2 between them, then 3 and 4, which end their loops.
    for (size_t i = next++; i < items.size(); i = next++) {
      const TBatchItem& item = items[i];
      // One object per file, because Convert writes its output path into it and two threads must
      // not share that.
      TImageChange change;
      change.SetSize(options.size);
      change.SetQuality(options.quality);
      const auto outcome = item.decided ? *item.decided
                                        : change.Convert(item.source, item.output, options.fitWidth,
                                                         options.skipEnlarging, options.overwrite);
      if (outcome == TImageChange::Outcome::Written) {
        ++written;
        continue;
      }
      ++failed;
      // Held during the callback, so calls from the two threads never overlap. They come in the
      // order files finish, which need not be the order of the list.
      std::lock_guard lock(reportLock);
      if (onFailure) onFailure(item.source, outcome);
    }
  };
  // Two files in flight: while one is being written the next decodes.
  std::thread second(work);
  // The calling thread is the other worker, so the call returns only when the batch is done, and
  // the counts are read after the join.
  work();
  second.join();
  return {written, failed};
}

std::filesystem::path PixlotteInstanceSocket(std::string& error) {
  // Only an absolute path is considered. lstat does not follow a symbolic link, so a link fails
  // the folder test, and the mask refuses any right for group or others: 0700 passes, while 0750
  // leaves 050 and falls through to the work folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    struct stat st {};
    // Ours, a real folder, closed to everyone else.
    if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
      return std::filesystem::path(runtime) / "kavelin-pixlotte";
  }
  const std::filesystem::path work = GetWorkTempDir(error);
  return work.empty() ? std::filesystem::path() : work / "pixlotte.socket";
}

// Returns 0 when all files were written, 1 when the output folder is missing or a file failed or
// was skipped, and 2 for arguments that cannot be used. A file left alone by --no-enlarge
// therefore also leads to 1.
int PixlotteCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: pixlotte --width N|--height N [--quality Q] [--overwrite [--replace-originals]] [--no-enlarge]\n"
      "                -o OUTDIR FILE...\n"
      "  Resizes each file to N pixels wide (or high), in its own format, into OUTDIR (which must exist).\n"
      "  --quality (1 to 100, 75 if not given) is that of JPEG and WebP outputs.\n"
      "  --overwrite replaces existing files in OUTDIR, but never a source photo itself unless\n"
      "  --replace-originals is given too.\n";
  TBatchOptions options;
  bool sized = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << usage;
      return 0;
    }
    if (a == "--version") {
      out << "pixlotte " << ProgramVersion() << "\n";
      return 0;
    }
    if (a == "--width" || a == "--height") {
      // Taking the value moves `i` past it, so that it is not read again as a file name.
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
    } else if (a == "--quality") {
      const std::string value = i + 1 < args.size() ? args[++i] : "";
      if (!ParseWholeNumber(value, 1, 100, options.quality)) {
        err << "pixlotte: --quality must be a whole number from 1 to 100, not '" << value << "'\n";
        return 2;
      }
    } else if (a == "--overwrite") {
      options.overwrite = true;
    } else if (a == "--replace-originals") {
      options.replaceSources = true;
    } else if (a == "--no-enlarge") {
      options.skipEnlarging = true;
    } else if (a == "-o") {
      if (i + 1 >= args.size()) {
        err << "pixlotte: -o needs a folder\n";
        return 2;
      }
      options.outputFolder = args[++i];
    } else if (a.starts_with("-")) {
      // A file whose name begins with a dash ends up here too; it has to be given as ./-name.jpg.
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
  // The same rule as kavelin-cli: the output folder is the user's to make.
  std::error_code ec;
  if (!std::filesystem::is_directory(options.outputFolder, ec)) {
    err << "pixlotte: no such output folder: " << options.outputFolder.string() << "\n";
    return 1;
  }
  // Tested after the loop, so the two options may come in either order.
  if (options.replaceSources && !options.overwrite) {
    err << "pixlotte: --replace-originals needs --overwrite\n";
    return 2;
  }
  // May be called from either thread. The captured references stay valid because ConvertAll
  // returns after both have ended.
  const TBatchResult result = ConvertAll(files, options, [&](const std::string& file, TImageChange::Outcome o) {
    // A message about the output names the output, the others the source.
    using O = TImageChange::Outcome;
    const bool aboutOutput = o == O::Exists || o == O::Failed || o == O::SameName || o == O::IsSource;
    err << "pixlotte: " << (aboutOutput ? OutputPathFor(options.outputFolder, file).string() : file) << ": "
        << TImageChange::Describe(o) << (aboutOutput ? " (from " + file + ")" : "") << "\n";
  });
  out << result.written << " converted, " << result.failed << " failed or skipped\n";
  return result.failed == 0 ? 0 : 1;
}

}  // namespace kav
