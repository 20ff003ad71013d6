#pragma once
// Reading a project file (.kvj) with the project file's reading rules: names
// without regard to case, trimmed values, the integer and number rules, and the
// defaults of every key. The load worker rebuilds the project from this.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/IniFile.h"
#include "editor/project/ProjectState.h"

namespace kav {

// The most photo or guide entries a project file is read for.
inline constexpr int32_t MaxProjectEntries = 1000000;
// The largest project file read: far above a million entries' worth.
inline constexpr size_t MaxProjectFileBytes = size_t{256} << 20;

// A project's state as its file has it: every photo entry the file has, in
// its order, named after its stored path; an entry without a path is kept
// (the load skips it). `storedCount` is told the file's own photo count (-1
// when it has none).
TProjectState ProjectFromIni(const TIniFile& ini, int32_t* storedCount = nullptr);
// False (with `error`) when the file is missing, is not a plain file of sane
// size, cannot be decoded or holds a value out of range.
bool ReadProjectFile(const std::filesystem::path& path, TProjectState& project, std::string& error,
                     int32_t* storedCount = nullptr);
// The same for a file's bytes already read.
bool ReadProjectBytes(const std::string& bytes, TProjectState& project, std::string& error,
                      int32_t* storedCount = nullptr);

}  // namespace kav
