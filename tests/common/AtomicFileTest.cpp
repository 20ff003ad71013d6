#include <gtest/gtest.h>
#include <sys/stat.h>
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

TEST(AtomicFile, ATargetTheUserMayNotWriteIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any file";
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(dir / "ro.txt", "keep", error));
  ASSERT_EQ(::chmod((dir / "ro.txt").c_str(), 0444), 0);
  EXPECT_FALSE(WriteFileAtomic(dir / "ro.txt", "lost", error));
  const auto bytes = test::ReadBytes(dir / "ro.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
}

}  // namespace kav
