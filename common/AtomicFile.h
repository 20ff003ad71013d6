#pragma once
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kav {

// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk and renames it over the target. A failed write leaves any previous file
// untouched. On failure `error` says what went wrong.
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string& error);
// The same for content that lies in several pieces, written one after the other.
bool WriteFileAtomic(const std::filesystem::path& target, std::initializer_list<std::string_view> parts,
                     std::string& error);

// The start of the names of our temporary files for `target` (then the
// writing process's id, "-" and a random part): short whatever the target's
// length, so that a temporary fits wherever the target fits.
std::string AtomicTempPrefix(const std::filesystem::path& target);

// Reads a whole plain file of at most `maxBytes`. Returns false (with `error`)
// when it cannot be read, is no plain file (a folder, a pipe, a device) or is larger.
inline constexpr size_t DefaultReadLimit = size_t{1} << 30;
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error,
                   size_t maxBytes = DefaultReadLimit);

}  // namespace kav
