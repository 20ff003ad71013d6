#include "common/JobFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/appUtil.h"

namespace kav {

TJobFolder::~TJobFolder() { Remove(); }

TJobFolder& TJobFolder::operator=(TJobFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

bool TJobFolder::Create(const std::string& prefix, std::string& error) {
  Remove();
  const std::filesystem::path work = GetWorkTempDir(error);
  if (work.empty()) return false;
  std::string name = (work / (prefix + "XXXXXX")).string();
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
