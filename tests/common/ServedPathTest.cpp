#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/ServedPath.h"
#include "support/TestSupport.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

// The file an open descriptor reads, by identity; closes it.
ino_t InodeOf(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  ::close(fd);
  return st.st_ino;
}

ino_t InodeAt(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(ServedPath, OnlyPlainFilesReachedWithoutLinks) {
  test::TempDir dir;
  fs::create_directories(dir / "site" / "img");
  test::WriteText(dir / "site" / "kavzoom.html", "page");
  test::WriteText(dir / "site" / "img" / "a.jpg", "picture");
  test::WriteText(dir / "secret.txt", "not yours");
  fs::create_symlink(dir / "secret.txt", dir / "site" / "out.txt");
  fs::create_symlink(dir / "site" / "kavzoom.html", dir / "site" / "in.html");
  fs::create_directory_symlink(dir.path(), dir / "site" / "up");
  ASSERT_EQ(::mkfifo((dir / "site" / "pipe.swf").c_str(), 0600), 0);
  struct Row {
    const char* request;
    bool served;
  };
  const Row rows[] = {
      {"kavzoom.html", true}, {"img/a.jpg", true},   {"out.txt", false},    {"in.html", false},
      {"up/secret.txt", false}, {"pipe.swf", false}, {"img", false},       {"../secret.txt", false},
      {"img/../kavzoom.html", false}, {"./kavzoom.html", false}, {"img//a.jpg", false}, {"", false},
      {"nothing.html", false},
  };
  for (const Row& row : rows) {
    const int fd = OpenServedFile(dir / "site", row.request);
    EXPECT_EQ(fd >= 0, row.served) << row.request;
    if (fd >= 0) ::close(fd);
  }
}

// A folder swapped for a link out of it, or a file for a pipe, between any two
// steps of a request, never serves what lies outside and never blocks.
TEST(ServedPath, SwapsWhileServingChangeNothing) {
  test::TempDir dir;
  fs::create_directories(dir / "site" / "real");
  fs::create_directories(dir / "outside");
  test::WriteText(dir / "site" / "real" / "f.txt", "inside");
  test::WriteText(dir / "outside" / "f.txt", "outside");
  test::WriteText(dir / "site" / "file.swf", "movie");
  const ino_t outside = InodeAt(dir / "outside" / "f.txt");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    std::error_code ec;
    while (!stop) {
      fs::rename(dir / "site" / "real", dir / "site" / "kept", ec);
      fs::create_directory_symlink(dir / "outside", dir / "site" / "real", ec);
      fs::remove(dir / "site" / "real", ec);
      fs::rename(dir / "site" / "kept", dir / "site" / "real", ec);
      fs::rename(dir / "site" / "file.swf", dir / "site" / "held.swf", ec);
      ::mkfifo((dir / "site" / "file.swf").c_str(), 0600);
      fs::remove(dir / "site" / "file.swf", ec);
      fs::rename(dir / "site" / "held.swf", dir / "site" / "file.swf", ec);
    }
  });
  // Enough rounds to meet the swaps at every step, and at least one open while
  // the real folder stands; the cap only ends a hang.
  const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int servedInside = 0;
  for (int round = 0; (round < 2000 || servedInside == 0) && std::chrono::steady_clock::now() < cap; ++round) {
    if (const int fd = OpenServedFile(dir / "site", "real/f.txt"); fd >= 0) {
      EXPECT_NE(InodeOf(fd), outside);
      ++servedInside;
    }
    if (const int fd = OpenServedFile(dir / "site", "file.swf"); fd >= 0) {
      struct stat st {};
      ::fstat(fd, &st);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      ::close(fd);
    }
  }
  stop = true;
  swapper.join();
  EXPECT_GT(servedInside, 0);
}

}  // namespace kav
