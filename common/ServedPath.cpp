/*
 * Splits the request into segments first, then walks them one folder descriptor at a time, so each
 * name is looked up in a folder already held open. Any refusal or failure ends in -1 with the
 * descriptors closed.
 */
#include "common/ServedPath.h"

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kav {

namespace fs = std::filesystem;

namespace {

// The request's segments, or nothing when one of them may not be served.
std::optional<std::vector<std::string>> Segments(std::string_view requestPath) {
  // A NUL would cut the name short once it is passed on as a C string.
  if (requestPath.empty() || requestPath.find('\0') != std::string_view::npos ||
      requestPath.find('\\') != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string> segments;
  size_t start = 0;
  // The `<=` lets a trailing slash yield an empty last segment: "img/" is refused, while
  // "img/a.jpg" gives two segments.
  while (start <= requestPath.size()) {
    const size_t end = std::min(requestPath.find('/', start), requestPath.size());
    const std::string_view segment = requestPath.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    segments.emplace_back(segment);
    start = end + 1;
  }
  return segments;
}

}  // namespace

int OpenServedFile(const fs::path& root, std::string_view requestPath) {
  const auto segments = Segments(requestPath);
  if (!segments) return -1;
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; dir >= 0 && i + 1 < segments->size(); ++i) {
    const int next = ::openat(dir, (*segments)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  if (dir < 0) return -1;
  const int fd = ::openat(dir, segments->back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  struct stat st {};
  // Checks the open descriptor rather than the name, so the answer concerns the very file
  // returned.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace kav
