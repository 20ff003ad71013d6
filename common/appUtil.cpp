#include "common/appUtil.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/ImageKit7.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

// Appending an empty component adds just the separator: /tmp becomes /tmp/. An empty path stays
// empty, so it cannot turn into the root.
Path WithTrailingSeparator(Path p) {
  if (!p.empty() && !p.string().ends_with('/')) p /= "";
  return p;
}

// A path that cannot be examined counts as no folder.
bool IsDirectory(const Path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass through
// untouched.
std::string Lowered(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

size_t LastDelimiter(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

const char* ProgramVersion() { return KAV_VERSION; }

bool AnswerVersion(int argc, char** argv, const char* program) {
  if (argc != 2 || std::string_view(argv[1]) != "--version") return false;
  std::printf("%s %s\n", program, ProgramVersion());
  return true;
}

Path ProgramFolderOfLink(std::string target) {
  // A binary replaced while it runs (a package upgrade) reads as "... (deleted)";
  // its folder, with the new programs and data, is still the one to use.
  constexpr std::string_view Deleted = " (deleted)";
  // For example "/opt/kav/prog (deleted)" is cut to "/opt/kav/prog", and the answer is
  // "/opt/kav/". The suffix must go before the folder is resolved.
  if (target.ends_with(Deleted)) target.resize(target.size() - Deleted.size());
  std::error_code ec;
  const Path folder = fs::canonical(Path(target).parent_path(), ec);
  if (ec || target.empty()) return Path("./");
  return WithTrailingSeparator(folder);
}

Path GetExeDir() {
  std::error_code ec;
  const Path link = fs::read_symlink("/proc/self/exe", ec);
  return ec ? Path("./") : ProgramFolderOfLink(link.string());
}

Path GetTemplateDir() { return GetExeDir() / "template/"; }

Path GetUserDataDir() {
  Path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored, since it would make the data folder depend on the
  // current directory.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = Path(home && *home ? home : "/") / ".config";
  }
  Path dir = WithTrailingSeparator(base) / "Kavelin/";
  std::error_code ec;
  fs::create_directories(dir, ec);  // a fresh account has no ~/.config yet; EnsureUserDataDir reports failures
  return dir;
}

bool EnsureUserDataDir(std::string& error) {
  const Path dir = GetUserDataDir();
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  // Tried again although GetUserDataDir has just done so, because that call drops the error code
  // and the message here needs it.
  fs::create_directories(dir, ec);
  if (!ec && fs::is_directory(dir)) return true;
  error = dir.string() + ": " + (ec ? ec.message() : std::string("not a folder"));
  return false;
}

Path GetTempDir() {
  Path temp = "/tmp";
  const char* env = std::getenv("TMPDIR");
  if (env && *env && IsDirectory(env)) temp = env;
  std::error_code ec;
  // Compared after links and dots are resolved, so a TMPDIR such as "/tmp/.." is recognised as the
  // root too.
  if (fs::weakly_canonical(temp, ec) == Path("/")) {
    // Never scatter work files over the system root.
    Path fallback = GetExeDir() / "kavtmp/";
    fs::create_directory(fallback, ec);
    return fallback;
  }
  return WithTrailingSeparator(temp);
}

namespace {

// Empty when `name` is a folder only this user owns and writes; else why not.
std::string UnsafeFolderReason(const std::string& name) {
  // lstat looks at the name itself, so a link is seen as a link and not as the folder it points
  // to.
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return "作業フォルダ " + name + " を作成できません";
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) return "作業フォルダ " + name + " がフォルダではないため使用できません";
  if (st.st_uid != ::getuid()) return "作業フォルダ " + name + " は他のユーザーのものであるため使用できません";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "作業フォルダ " + name + " は他のユーザーが書き込めるため使用できません";
  return {};
}

// A private folder made fresh for this process when the usual one is taken:
// in the user's runtime folder, else in the user's cache folder; removed at exit.
class TFallbackWorkDir {
 public:
  // Removes the folder with everything in it; files in it do not outlive the process.
  ~TFallbackWorkDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Path Get(std::string& error) {
    std::lock_guard lock(lock_);
    // The folder made earlier is handed out again while it still passes the check; if it was
    // deleted or changed, a new one is made. The parent path merely drops the trailing separator.
    if (!path_.empty() && UnsafeFolderReason(path_.parent_path().string()).empty()) return path_;
    path_.clear();
    for (const Path& base : Bases()) {
      std::string name = (base / "Kavelin-work-XXXXXX").string();
      // mkdtemp writes the chosen name over the X's in this string and creates the folder with
      // mode 0700. On failure the next base is tried.
      if (!mkdtemp(name.data())) continue;
      path_ = WithTrailingSeparator(name);
      return path_;
    }
    error += "; 代わりの作業フォルダも作成できません";
    return {};
  }

 private:
  static std::vector<Path> Bases() {
    std::vector<Path> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && UnsafeFolderReason(runtime).empty())
      bases.emplace_back(runtime);
    Path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && Path(xdg).is_absolute())
      cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
      cache = Path(home) / ".cache";
    if (!cache.empty()) {
      std::error_code ec;
      // Failure is ignored because the check below decides. The mode is set before that check:
      // with a umask of 002 a new folder gets 0775, whose group write bit would have it refused.
      fs::create_directories(cache / "Kavelin", ec);
      ::chmod((cache / "Kavelin").c_str(), 0700);
      if (UnsafeFolderReason((cache / "Kavelin").string()).empty()) bases.push_back(cache / "Kavelin");
    }
    return bases;
  }

  std::mutex lock_;
  Path path_;
};

}  // namespace

Path GetWorkTempDir(std::string& error) {
  Path dir = GetTempDir() / ("Kavelin-" + std::to_string(::getuid()) + "/");
  // Without the trailing separator, which would make lstat follow a link standing at this name.
  const std::string name = dir.parent_path().string();
  if (::mkdir(name.c_str(), 0700) == 0) return dir;
  // mkdir also fails when the folder is left from an earlier run, the usual case; an empty reason
  // means it can be used again.
  error = UnsafeFolderReason(name);
  if (error.empty()) return dir;
  // Another user may have made the name first: never a hard stop for that.
  static TFallbackWorkDir fallback;
  Path made = fallback.Get(error);
  if (!made.empty()) error.clear();
  return made;
}

Path GetFirstRunMarkerPath() { return GetUserDataDir() / "kavStart"; }
Path GetSettingsPath() { return GetUserDataDir() / "kavinit"; }

// Entries must be lower case, as IsImageFile lowers the extension before looking it up.
const std::vector<std::string>& PhotoExtensions() {
  static const std::vector<std::string> extensions{"jpg", "jpeg", "jpe", "png", "tif", "tiff", "gif", "bmp", "webp"};
  return extensions;
}

bool IsImageFile(std::string_view path) {
  // The folder part goes first, so a dot in a folder name is not taken for an extension:
  // "a.jpg/readme" is no image.
  std::string name = ExtractItemName(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = Lowered(std::string_view(name).substr(dot + 1));
  const auto& known = PhotoExtensions();
  return std::find(known.begin(), known.end(), ext) != known.end();
}

std::string ExtractItemName(std::string_view path) {
  size_t p = LastDelimiter(path);
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Splits at the same place as ExtractItemName, so the two results joined give the path back.
// Without a delimiter the folder is empty and the whole text is the item name.
std::string ExtractFolder(std::string_view path) {
  size_t p = LastDelimiter(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

double FitScale(const Path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return -1.0;
  ImageFileInfo info;
  if (!IKFileType(path, info) || info.width <= 0 || info.height <= 0) return -1.0;
  double a = 600.0 / info.width;
  double b = 600.0 / info.height;
  // The tighter side decides: 1200 × 800 gives 0.5 and 0.75, so 0.5; 300 × 200 gives 2 and 3, held
  // at 1.0.
  return std::min(std::min(a, b), 1.0);
}

std::vector<std::string> ListSubfolders(const Path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code e2;
    // Links are ruled out first, because is_directory follows them.
    if (entry.is_symlink(e2) || !entry.is_directory(e2)) continue;
    std::string name = entry.path().filename().string();
    if (name.starts_with('.')) continue;
    auto perms = entry.status(e2).permissions();
    if ((perms & fs::perms::owner_write) == fs::perms::none) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListFiles(const Path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code e2;
    if (entry.is_directory(e2)) continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ReverseStrings(std::vector<std::string>& list) { std::reverse(list.begin(), list.end()); }

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  // The search resumes after the inserted text, so replacing "a" by "aa" ends instead of finding
  // its own output again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool ParseWholeNumber(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars skips no blanks and takes no plus sign, so " 5", "+5" and "12x" are refused, as are
  // empty text and numbers too big for int. On refusal `value` keeps what it had.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

std::string QuoteText(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

int64_t GetFileSize(const Path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // -1 marks a failure, so an empty file's 0 stays distinct.
  return ec ? -1 : static_cast<int64_t>(size);
}

bool MobileToolsPresent() { return MobileToolsPresent(GetExeDir()); }

bool MobileToolsPresent(const Path& exe) {
  std::error_code ec;
  return fs::exists(exe / "swfcombine", ec) && fs::exists(exe / "jpeg2swf", ec) &&
         IsDirectory(exe / "template_m") && fs::exists(exe / "template_m" / "kavmobile.swf", ec);
}

uint64_t MachineMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  // sysconf reports -1 when it cannot tell. Both factors are widened before multiplying, so the
  // product is formed in 64 bits.
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

}  // namespace kav
