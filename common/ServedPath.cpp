#include "common/ServedPath.h"

#include <algorithm>
#include <string>

namespace kav {

namespace fs = std::filesystem;

fs::path ResolveServedPath(const fs::path& root, std::string_view requestPath) {
  if (requestPath.empty() || requestPath.find('\0') != std::string_view::npos ||
      requestPath.find('\\') != std::string_view::npos)
    return {};
  fs::path relative;
  size_t start = 0;
  while (start <= requestPath.size()) {
    const size_t end = std::min(requestPath.find('/', start), requestPath.size());
    const std::string_view segment = requestPath.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return {};
    relative /= std::string(segment);
    start = end + 1;
  }
  std::error_code ec;
  const fs::path base = fs::canonical(root, ec);
  if (ec) return {};
  const fs::path real = fs::canonical(base / relative, ec);
  if (ec || !fs::is_regular_file(real, ec)) return {};
  // A link may lead anywhere; what it leads to must still lie inside the folder.
  const auto [rootEnd, realAt] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
  if (rootEnd != base.end()) return {};
  return real;
}

}  // namespace kav
