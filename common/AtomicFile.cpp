#include "common/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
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

// Six characters for a temporary name, unpredictable across processes and threads.
std::string RandomSuffix() {
  static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof(Alphabet) - 2);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = Alphabet[pick(engine)];
  return suffix;
}

}  // namespace

bool WriteFileAtomic(const fs::path& target, std::string_view bytes, std::string& error) {
  return WriteFileAtomic(target, {bytes}, error);
}

bool WriteFileAtomic(const fs::path& target, std::initializer_list<std::string_view> parts, std::string& error) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // A replaced file keeps its permissions; a rename would ignore that the user
  // may not write to it, so such a target is refused.
  struct stat st {};
  const bool replacing = ::stat(target.c_str(), &st) == 0;
  if (replacing && ::access(target.c_str(), W_OK) != 0) {
    error = ErrnoText("cannot write", target);
    return false;
  }
  // A new file gets 0666 less the process umask, applied by the kernel at creation.
  const mode_t createMode = replacing ? (st.st_mode & 0600) | S_IRUSR | S_IWUSR : 0666;
  int fd = -1;
  fs::path temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + "." + RandomSuffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = ErrnoText("cannot create a file in", folder);
    return false;
  }
  bool ok = true;
  for (std::string_view part : parts) ok = ok && WriteAll(fd, part);
  if (ok && replacing) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = ok && ::fsync(fd) == 0;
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
