#pragma once
// A folder of one job's own inside the user's private work folder: created
// mode 0700 under a name no other job has, removed with everything in it when
// the owner goes. Two jobs at once (two windows, the command line beside the
// editor) never see each other's files.
#include <filesystem>
#include <string>
#include <utility>

namespace kav {

class TJobFolder {
 public:
  TJobFolder() = default;
  ~TJobFolder();
  TJobFolder(const TJobFolder&) = delete;
  TJobFolder& operator=(const TJobFolder&) = delete;
  TJobFolder(TJobFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TJobFolder& operator=(TJobFolder&& other) noexcept;

  // A new folder named `prefix`, this process's id and a random part, after
  // the folders of processes that ended without removing theirs are removed;
  // false with `error` when the
  // work folder cannot be used or the folder cannot be made.
  bool Create(const std::string& prefix, std::string& error);
  const std::filesystem::path& Path() const { return path_; }
  bool Empty() const { return path_.empty(); }

 private:
  void Remove();
  std::filesystem::path path_;
};

// Removes the job folders in `work` whose maker process no longer runs.
void RemoveJobFoldersOfEndedProcesses(const std::filesystem::path& work);

}  // namespace kav
