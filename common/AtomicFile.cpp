#include "common/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// Our temporary files for one target: ".kvtmp-" + a hash of the target's name
// + "-" + the writing process + "-" + a random part. The name stays short
// whatever the target's length (a target whose name fits always gets a
// temporary that fits), and a file left by a writer that was killed can be
// known and removed.
}  // namespace

std::string AtomicTempPrefix(const fs::path& target) {
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : target.filename().string()) hash = (hash ^ c) * 1099511628211ULL;
  char text[40];
  std::snprintf(text, sizeof text, ".kvtmp-%016llx-", static_cast<unsigned long long>(hash));
  return text;
}

namespace {

// Removes temporary files of ours for this target whose writer has ended.
void RemoveStaleTemps(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    fs::remove(it->path(), ec);
    ec.clear();
  }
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
  const std::string prefix = AtomicTempPrefix(target);
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / (prefix + std::to_string(::getpid()) + "-" + RandomSuffix());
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
  if (ok) RemoveStaleTemps(folder, prefix);
  return ok;
}

bool ReadWholeFile(const fs::path& path, std::string& out, std::string& error, size_t maxBytes) {
  // Not blocking in open: a pipe or a device named like a file is refused
  // below instead of waiting for a writer that never comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText("cannot open", path);
    return false;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    error = stated ? path.string() + ": not a plain file" : ErrnoText("cannot read", path);
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    error = path.string() + ": too large (" + std::to_string(st.st_size) + " bytes; at most " +
            std::to_string(maxBytes) + ")";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const int readErrno = errno;
  ::close(fd);
  if (got != out.size()) {
    errno = readErrno;
    error = ErrnoText("cannot read", path);
    return false;
  }
  return true;
}

}  // namespace kav
