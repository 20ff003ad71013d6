#pragma once
// Folders and well-known files of the program, and small file helpers shared by
// the editor and the batch tool. Nothing here keeps state: every answer is
// computed from the file system and the running program's location.
// Folder results end with a path separator.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

using Path = std::filesystem::path;

// The version every program reports for --version.
const char* ProgramVersion();
// For a program started as `PROGRAM --version`: prints its name and version and
// returns true (the program then ends, without a display or any other work).
bool AnswerVersion(int argc, char** argv, const char* program);

Path GetExeDir();
// The program folder for the target of /proc/self/exe, also after the running
// binary was replaced or removed.
Path ProgramFolderOfLink(std::string target);
Path GetTemplateDir();
// Created (one level) when missing; a failed creation still returns the path.
// The per-user data folder, created with its parents when missing.
Path GetUserDataDir();
// False (with `error`) when the per-user data folder does not exist and cannot be made.
bool EnsureUserDataDir(std::string& error);
Path GetTempDir();

// The private work folder of this user inside the temp folder, created with
// mode 0700. When that name is taken by something unsafe (a link, a folder of
// another user or one others may write), a private folder made fresh for this
// process in the user's runtime or cache folder stands in. Empty, with `error`
// saying why, only when neither can be had.
Path GetWorkTempDir(std::string& error);

Path GetFirstRunMarkerPath();
Path GetSettingsPath();

// The photo formats the imaging library reads, by file-name extension (lower case).
const std::vector<std::string>& PhotoExtensions();
// True when the name ends in one of them, in any letter case.
bool IsImageFile(std::string_view path);
// What follows the last `/` or `\`: project files from Windows carry `\` paths.
std::string ExtractItemName(std::string_view path);
// Everything up to and including the last `/` or `\`.
std::string ExtractFolder(std::string_view path);

// The work scale that fits the photo into 600 × 600 work pixels, never above
// 1.0; -1.0 for a missing file or one that is no readable image.
double FitScale(const Path& path);

// Names of the plain subfolders (not hidden, not read-only, not links), sorted.
std::vector<std::string> ListSubfolders(const Path& folder);
// Names of all entries that are not folders, sorted.
std::vector<std::string> ListFiles(const Path& folder);

void ReverseStrings(std::vector<std::string>& list);
std::string QuoteText(std::string_view text);
// Replaces every occurrence of `from` (case-sensitive) in `text`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);
// A whole decimal number in low..high, the whole text and nothing else.
bool ParseWholeNumber(std::string_view text, int low, int high, int& value);
// The text as one word for /bin/sh: single-quoted, each ' written as '\''.
// No character inside can expand, split or run anything.
std::string ShellQuote(std::string_view text);
int64_t GetFileSize(const Path& path);
// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t MachineMemoryBytes();
bool MobileToolsPresent();
bool MobileToolsPresent(const Path& programFolder);

}  // namespace kav
