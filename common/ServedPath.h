#pragma once
// Which file a local web request may read: only a regular file inside the
// served folder, reached without "..", "." or empty segments, and still inside
// the folder once every link in its path is resolved.
#include <filesystem>
#include <string_view>

namespace kav {

// `requestPath` is the decoded path after the folder's prefix ("kavzoom.html",
// "img/a.jpg"). Returns the file's real path, or an empty path when the request
// names nothing that may be served.
std::filesystem::path ResolveServedPath(const std::filesystem::path& root, std::string_view requestPath);

}  // namespace kav
