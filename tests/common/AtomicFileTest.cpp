#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "support/TestSupport.h"

namespace kav {

namespace {
mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

size_t EntriesIn(const std::filesystem::path& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}
}  // namespace

TEST(AtomicFile, NewFilesFollowTheUmaskReplacedFilesKeepTheirMode) {
  test::TempDir dir;
  const mode_t before = ::umask(027);
  std::string error;
  const bool written = WriteFileAtomic(dir / "new.txt", "one", error);
  ::umask(before);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ModeOf(dir / "new.txt"), 0640u);

  ASSERT_EQ(::chmod((dir / "new.txt").c_str(), 0604), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "new.txt", {"two", "three"}, error)) << error;
  EXPECT_EQ(ModeOf(dir / "new.txt"), 0604u);
  const auto bytes = test::ReadBytes(dir / "new.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "twothree");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoLitter) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(dir / "missing" / "f.txt", "x", error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

// A name that fits gets a temporary that fits; a temporary left by a killed
// writer goes at the next write of that file, a live writer's stays.
TEST(AtomicFile, LongNamesFitAndKilledWritersLeaveNoLitter) {
  test::TempDir dir;
  std::string name;
  for (int i = 0; i < 80; ++i) name += "写";  // 240 bytes
  name += ".swf";                            // 244: legal, 11 short of the limit
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(dir / name, "movie", error)) << error;
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);  // ended: its pid names no writer now
  const std::string prefix = AtomicTempPrefix(dir / name);
  const auto killed = dir / (prefix + std::to_string(child) + "-abcdef");
  const auto live = dir / (prefix + "1-abcdef");  // the first process lives as long as the system
  const auto foreign = dir / (".kvtmp-0000000000000000-" + std::to_string(child) + "-abcdef");  // another target's
  for (const auto& p : {killed, live, foreign}) test::WriteText(p, "half a movie");
  ASSERT_TRUE(WriteFileAtomic(dir / name, "movie again", error)) << error;
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(foreign));
  EXPECT_LE(prefix.size() + 20 + 7, 255u);  // prefix, any pid and the random part: always a legal name
}

// Runs `check` as an ordinary user: root may write to any file, so a root test
// run checks the refusal in a child that has given up root.
bool AsOrdinaryUser(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicFile, ATargetTheUserMayNotWriteIsRefused) {
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the folder itself is writable for everyone
  const auto target = dir / "ro.txt";
  test::WriteText(target, "keep");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  }
  EXPECT_TRUE(AsOrdinaryUser([&] {
    std::string error;
    return !WriteFileAtomic(target, "lost", error) && error.find("ro.txt") != std::string::npos;
  }));
  const auto bytes = test::ReadBytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
}

}  // namespace kav
