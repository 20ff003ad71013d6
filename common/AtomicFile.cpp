#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kav {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const fs::path& target, std::string_view bytes, std::string& error) {
  return WriteFileAtomic(target, {bytes}, error);
}

bool WriteFileAtomic(const fs::path& target, std::initializer_list<std::string_view> parts, std::string& error) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = ErrnoText("cannot create a file in", folder);
    return false;
  }
  const fs::path temp(name.data());
  // Keep the permissions a replaced file had; new files get the usual 0666 & ~umask.
  struct stat st {};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = true;
  for (std::string_view part : parts) ok = ok && WriteAll(fd, part);
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok) error = ErrnoText("cannot write", temp);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = ErrnoText("cannot write", temp);
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = ErrnoText("cannot replace", target);
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    error = ErrnoText("cannot open", path);
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0) {
    error = ErrnoText("cannot read", path);
    return false;
  }
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(out.data(), size)) {
    error = ErrnoText("cannot read", path);
    return false;
  }
  return true;
}

}  // namespace kav
