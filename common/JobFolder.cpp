/*
 * Makes a private folder for one job and deletes it with its owner. Create also sweeps out folders
 * left by ended processes, found by the process id in the folder name, so the name Create builds
 * and the pattern MakerOf reads must change together.
 */
#include "common/JobFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include "common/appUtil.h"

namespace kav {

TJobFolder::~TJobFolder() { Remove(); }

TJobFolder& TJobFolder::operator=(TJobFolder&& other) noexcept {
  // Without this check, assigning an object to itself would delete its folder.
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

namespace {

// The process a job folder's name says made it ("export-1234-Ab3dE6"), or 0.
pid_t MakerOf(const std::string& name) {
  const size_t first = name.find('-'), last = name.rfind('-');
  // The tail is a hyphen and six characters, hence 7. The prefix must end in its only hyphen: a-b-
  // would leave b-1234, no number, and the folder would not be swept.
  if (first == std::string::npos || last == first || name.size() - last != 7) return 0;
  const std::string digits = name.substr(first + 1, last - first - 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<pid_t>(std::stol(digits));
}

}  // namespace

void RemoveJobFoldersOfEndedProcesses(const std::filesystem::path& work) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(work, ec)) {
    const pid_t maker = MakerOf(entry.path().filename().string());
    // is_directory follows links, so links are skipped separately. Signal 0 below only probes;
    // another user's live process gives EPERM, and its folder stays.
    if (maker <= 0 || maker == ::getpid() || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    // A process that is gone (a killed export) cannot remove its own folder.
    if (::kill(maker, 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
  }
}

bool TJobFolder::Create(const std::string& prefix, std::string& error) {
  Remove();
  const std::filesystem::path work = GetWorkTempDir(error);
  if (work.empty()) return false;
  RemoveJobFoldersOfEndedProcesses(work);
  std::string name = (work / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder 0700 under a name nobody else got.
  if (!::mkdtemp(buffer.data())) {
    error = "作業フォルダ " + work.string() + " にフォルダを作成できません (" + std::strerror(errno) + ")";
    return false;
  }
  path_ = buffer.data();
  return true;
}

void TJobFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace kav
