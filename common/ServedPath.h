#pragma once
// Which file a local web request may read: only a regular file inside the
// served folder, reached without "..", "." or empty segments and without
// following any link below the folder.
#include <filesystem>
#include <string_view>

namespace kav {

// `requestPath` is the decoded path after the folder's prefix ("kavzoom.html",
// "img/a.jpg").
// Opens the file a request names, for reading, with no window between check
// and open: each folder below `root` is opened from the one above without
// following links, the file likewise and without waiting (a pipe cannot block),
// and only a regular file is kept. Returns the open descriptor (the caller
// closes it), or -1 when the request names nothing that may be served.
int OpenServedFile(const std::filesystem::path& root, std::string_view requestPath);

}  // namespace kav
