/*
 * Checks the path, folder, environment and picture helpers against real files and folders. The
 * folder getters read the process environment, so a test points TMPDIR, XDG_CONFIG_HOME,
 * XDG_RUNTIME_DIR or HOME at a temporary folder before it calls them. ScopedEnv undoes this at the
 * end of its scope, and the variables are shared by the whole process, so a change that outlived
 * its scope would reach later tests. One folder, kavtmp, is made beside the test program and has
 * to be removed by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/JobFolder.h"
#include "common/appUtil.h"
#include "support/TestSupport.h"

namespace kav {
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // Unset and empty are different states: a variable that did not exist is removed again, not
    // left as an empty string.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(AppUtil, ImageExtensions) {
  // Case does not matter, and only the extension of the last path part counts: "k.jpg.txt" and
  // "dir.jpg/file" are refused.
  const std::pair<const char*, bool> cases[] = {
      {"a.jpg", true}, {"A.JPG", true},  {"b.Png", true},   {"c.bmp", true},  {"d.gif", true},
      {"e.tif", true}, {"f.jpeg", true}, {"g.TIFF", true}, {"h.webp", true}, {"i.JPEG", true},
      {"noext", false}, {"dir.jpg/file", false}, {"j.psd", false}, {"k.jpg.txt", false}, {"C:\\x\\p.JPG", true},
  };
  for (auto [name, expected] : cases) EXPECT_EQ(IsImageFile(name), expected) << name;
}

TEST(AppUtil, TheProgramFolderHoldsWhenTheBinaryWasReplaced) {
  test::TempDir dir;
  // The space in the folder's name matters: cutting the link's text at its first space would leave
  // ".../lib" in place of the folder.
  std::filesystem::create_directory(dir / "lib kavelin");
  const std::string folder = (dir / "lib kavelin").string() + "/";
  // The binary is gone (an upgrade replaced it): the link's target carries a suffix.
  EXPECT_EQ(ProgramFolderOfLink((dir / "lib kavelin" / "kavelin").string() + " (deleted)").string(), folder);
  EXPECT_EQ(ProgramFolderOfLink((dir / "lib kavelin" / "kavelin").string()).string(), folder);
  EXPECT_EQ(GetExeDir(), ProgramFolderOfLink(std::filesystem::read_symlink("/proc/self/exe").string()));
}

TEST(AppUtil, NameAndFolderSplitAtEitherSeparator) {
  EXPECT_EQ(ExtractItemName("/home/u/a.jpg"), "a.jpg");
  EXPECT_EQ(ExtractItemName("C:\\photos\\写真.jpg"), "写真.jpg");
  EXPECT_EQ(ExtractItemName("plain.jpg"), "plain.jpg");
  // The folder keeps its closing separator, so folder and item name join back into the whole path.
  EXPECT_EQ(ExtractFolder("C:\\photos\\a.jpg"), "C:\\photos\\");
  EXPECT_EQ(ExtractFolder("/home/u/a.jpg"), "/home/u/");
  EXPECT_EQ(QuoteText("a b"), "\"a b\"");
}

TEST(AppUtil, FoldersEndWithASeparatorAndLiveWhereTheyShould) {
  test::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
  // Paths compare part by part and a closing slash counts as an empty last part, so this also
  // proves that the separator is there.
  EXPECT_EQ(GetUserDataDir(), dir.path() / "Kavelin/");
  EXPECT_TRUE(fs::is_directory(dir.path() / "Kavelin"));
  EXPECT_EQ(GetSettingsPath(), dir.path() / "Kavelin" / "kavinit");
  EXPECT_EQ(GetFirstRunMarkerPath(), dir.path() / "Kavelin" / "kavStart");
  EXPECT_TRUE(GetExeDir().string().ends_with("/"));
  EXPECT_EQ(GetTemplateDir(), GetExeDir() / "template/");
}

TEST(AppUtil, UserDataFolderIsMadeWithItsParentsOrReported) {
  test::TempDir dir;
  {
    // A fresh account: no ~/.config yet.
    ScopedEnv noXdg("XDG_CONFIG_HOME", "");
    // Neither "home" nor ".config" exists, so one call has to make three levels. The empty
    // XDG_CONFIG_HOME must count as not set for HOME to be used.
    ScopedEnv home("HOME", (dir.path() / "home").string());
    std::string error;
    EXPECT_TRUE(EnsureUserDataDir(error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.path() / "home" / ".config" / "Kavelin"));
  }
  test::WriteText(dir / "file", "x");  // a file where the folder should be
  // No folder can be made beneath a regular file, so the call must fail, and its message must name
  // the folder.
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "file").string());
  std::string error;
  EXPECT_FALSE(EnsureUserDataDir(error));
  EXPECT_NE(error.find("Kavelin"), std::string::npos);
}

TEST(AppUtil, TempFolderFromTheEnvironmentOrTheProgramFolderInsteadOfTheRoot) {
  test::TempDir dir;
  {
    ScopedEnv tmp("TMPDIR", dir.path().string());
    EXPECT_EQ(GetTempDir(), dir.path() / "");
  }
  {
    ScopedEnv tmp("TMPDIR", "/");
    EXPECT_EQ(GetTempDir(), GetExeDir() / "kavtmp/");
    EXPECT_TRUE(fs::is_directory(GetExeDir() / "kavtmp"));
    // fs::remove deletes a folder only when it is empty, so this also shows that GetTempDir left
    // nothing inside.
    fs::remove(GetExeDir() / "kavtmp");
  }
  {
    ScopedEnv tmp("TMPDIR", (dir.path() / "gone").string());
    EXPECT_EQ(GetTempDir(), fs::path("/tmp/"));
  }
}

TEST(AppUtil, WorkFolderIsPrivateAndNeverTakenFromAnotherUser) {
  test::TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.path().string());
  fs::create_directory(dir / "run");
  ::chmod((dir / "run").c_str(), 0700);
  ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "run").string());
  // For user id 1000 this is "Kavelin-1000/" under TMPDIR.
  const fs::path expected = dir.path() / ("Kavelin-" + std::to_string(::getuid()) + "/");
  std::string error;
  EXPECT_EQ(GetWorkTempDir(error), expected);
  struct stat st {};
  ASSERT_EQ(::stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetWorkTempDir(error), expected);  // an existing safe folder is reused

  // The usual name taken by something unsafe: a private folder of this
  // process's own stands in, in the runtime folder, and is kept while it lasts.
  auto standsIn = [&](const char* what) {
    error.clear();
    const fs::path made = GetWorkTempDir(error);
    EXPECT_TRUE(error.empty()) << what << ": " << error;
    // The returned path ends in a separator, so the first parent_path() only drops that and the
    // second reaches the runtime folder: run/X/ gives run/X, then run.
    EXPECT_EQ(made.parent_path().parent_path(), dir / "run") << what;
    struct stat own {};
    // lstat does not follow links, so a link to a good folder would fail the S_ISDIR check below.
    EXPECT_EQ(::lstat(made.parent_path().c_str(), &own), 0) << what;
    EXPECT_TRUE(S_ISDIR(own.st_mode) && own.st_uid == ::getuid() && (own.st_mode & 0777) == 0700) << what;
    return made;
  };
  ::chmod(expected.c_str(), 0777);
  const fs::path first = standsIn("writable by others");
  EXPECT_EQ(GetWorkTempDir(error), first);

  fs::remove(expected);
  fs::create_directory(dir / "elsewhere");
  // parent_path() strips the closing slash, since a link cannot be created under a name that ends
  // in one.
  fs::create_directory_symlink(dir / "elsewhere", expected.parent_path());
  standsIn("a link");

  if (::getuid() == 0) {  // only root can hand a folder to someone else
    fs::remove(expected.parent_path());
    fs::create_directory(expected);
    ::chmod(expected.c_str(), 0700);
    // The mode stays 0700, so the owner is the only thing wrong with this folder.
    ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
    standsIn("another user's");
  }
}

// A job folder left by a process that was killed goes at the next job; those
// of processes still running, and folders of other shapes, stay.
TEST(AppUtil, JobFoldersOfEndedProcessesAreRemoved) {
  test::TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.path().string());
  std::string error;
  const fs::path work = GetWorkTempDir(error);
  ASSERT_FALSE(work.empty()) << error;
  // The child leaves through _exit, which skips destructors and exit handlers, so it cannot delete
  // the parent's temporary folder. Waiting for it matters as well: until it is reaped, its pid
  // still exists as a zombie.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // gone now
  const std::string dead = "export-" + std::to_string(child) + "-Ab3dE6";
  const std::string alive = "frames-" + std::to_string(::getppid()) + "-Zz9yX8";
  // Only the first two names carry a pid between prefix and ending, as in "export-4321-Ab3dE6".
  // Each folder gets a file, so the removal must cope with folders that are not empty.
  for (const std::string& name : {dead, alive, std::string("export-Qw1234"), std::string("keep me")}) {
    fs::create_directory(work / name);
    test::WriteText(work / name / "frame.jpg", "x");
  }
  TJobFolder job;
  ASSERT_TRUE(job.Create("export-", error)) << error;
  EXPECT_FALSE(fs::exists(work / dead));
  for (const char* kept : {"export-Qw1234", "keep me"}) EXPECT_TRUE(fs::exists(work / kept)) << kept;
  EXPECT_TRUE(fs::exists(work / alive));
  // rfind with position 0 tries only the start of the name, so a result of 0 means "begins with".
  EXPECT_EQ(job.Path().filename().string().rfind("export-" + std::to_string(::getpid()) + "-", 0), 0u);
}

TEST(AppUtil, FitScaleOfPhotosAndNonPhotos) {
  test::TempDir dir;
  test::SaveJpeg(dir / "big.jpg", test::SolidBitmap(1200, 800, 10, 20, 30));
  test::SaveJpeg(dir / "small.jpg", test::SolidBitmap(300, 200, 10, 20, 30));
  test::WriteText(dir / "text.jpg", "not a picture");
  // Half of 1200 x 800 is 600 x 400, while the 300 x 200 picture stays at 1.0 and is not enlarged.
  // A file that is missing or no picture gives -1.0, which cannot be mistaken for a scale.
  EXPECT_DOUBLE_EQ(FitScale(dir / "big.jpg"), 0.5);
  EXPECT_DOUBLE_EQ(FitScale(dir / "small.jpg"), 1.0);
  EXPECT_DOUBLE_EQ(FitScale(dir / "missing.jpg"), -1.0);
  EXPECT_DOUBLE_EQ(FitScale(dir / "text.jpg"), -1.0);
}

TEST(AppUtil, ListingsSplitFilesFromPlainFolders) {
  test::TempDir dir;
  // Written in reverse order, so that a listing in order of creation would not match the sorted
  // one expected below.
  test::WriteText(dir / "b.txt", "b");
  test::WriteText(dir / "a.txt", "a");
  fs::create_directory(dir / "design2");
  fs::create_directory(dir / "design1");
  fs::create_directory(dir / ".hidden");
  fs::create_directory(dir / "readonly");
  // Only the write bits go; the folder can still be read and entered, yet the listing must leave
  // it out, as it does ".hidden".
  fs::permissions(dir / "readonly", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ListSubfolders(dir.path()), (std::vector<std::string>{"design1", "design2"}));
  EXPECT_TRUE(ListFiles(dir / "missing").empty());
  std::vector<std::string> list{"1", "2", "3"};
  ReverseStrings(list);
  EXPECT_EQ(list, (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(GetFileSize(dir / "a.txt"), 1);
  // -1 keeps a missing file apart from an empty one, whose size is 0.
  EXPECT_EQ(GetFileSize(dir / "missing"), -1);
}

}  // namespace kav
