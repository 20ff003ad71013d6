/*
 * Starts the script with both output streams sent into one pipe, then alternates between draining
 * that pipe and asking whether the child has ended. The loop leaves by exit, time-out or
 * cancellation. The last two share the kill at the bottom, which comes before the child is reaped,
 * so its process group number still belongs to it.
 */
#include "common/ScriptRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kav {

namespace {

constexpr size_t MaxOutput = 64 * 1024;

// Owns both pipe ends. Close marks an end as -1, so the destructor does not close the same number
// twice.
struct TPipe {
  int fd[2] = {-1, -1};
  ~TPipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void Close(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

// Takes what the pipe holds now; false at its end or on an error.
bool ReadSome(int fd, std::string& output) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  // An interrupted read counts as "still open", so the caller simply tries again.
  if (n < 0) return errno == EINTR;
  if (n == 0) return false;
  // Bytes past the limit are read but dropped, since a full pipe would block the script. With
  // 65000 bytes held and 4096 read, 536 are kept.
  if (output.size() < MaxOutput) output.append(buffer, std::min(static_cast<size_t>(n), MaxOutput - output.size()));
  return true;
}

// Exit code 3 gives 3; death by SIGKILL (9) gives 137.
int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

TScriptResult RunShellScript(const std::filesystem::path& script, std::chrono::milliseconds limit,
                             const std::atomic<bool>* cancel) {
  TScriptResult result;
  TPipe pipe;
  if (::pipe2(pipe.fd, O_CLOEXEC) != 0) {
    result.output = std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe.fd[1], 2);
  posix_spawnattr_init(&attr);
  // Its own process group, so that a time-out can end the tools it started too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  const std::string path = script.string();
  char sh[] = "sh", dashE[] = "-e";
  char* argv[] = {sh, dashE, const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent's copy of the write end must go, or the read end would never report its end.
  pipe.Close(1);
  if (rc != 0) {
    result.output = std::strerror(rc);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool open = true;
  int status = 0;
  for (;;) {
    if (cancel && *cancel) {
      result.kind = TScriptResult::Cancelled;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.kind = TScriptResult::TimedOut;
      break;
    }
    if (open) {
      pollfd p{pipe.fd[0], POLLIN, 0};
      // Waits at most 100 ms, so a cancellation or the child's exit is noticed soon even when
      // nothing is printed.
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
      if (ready > 0 && !ReadSome(pipe.fd[0], result.output)) open = false;
    } else {
      ::usleep(20 * 1000);
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // The tools ran in the foreground, so they have ended too; take what is left to read.
      pollfd p{pipe.fd[0], POLLIN, 0};
      // The zero time-out ends this loop once the pipe is empty, even if some process still holds
      // its write end.
      while (open && ::poll(&p, 1, 0) > 0 && ReadSome(pipe.fd[0], result.output)) {
      }
      result.kind = TScriptResult::Exited;
      result.exitCode = StatusCode(status);
      return result;
    }
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return result;
}

}  // namespace kav
