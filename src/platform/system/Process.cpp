/*
 * Runs a program and collects its standard output with a time limit. RunProcess checks the path
 * and arguments, makes a close-on-exec pipe with a non-blocking read end, and spawns the child
 * with the write end as its output. It then closes its own write end and waits in Await without
 * the baton. Await polls the pipe and, when pidfd_open works, a pidfd; otherwise it wakes every
 * kPollSliceMs. Each round it drains the output and reaps the child with WNOHANG. When the
 * deadline passes it kills the child's whole process group.
 */
#include "platform/system/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/system/Scheduler.h"

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd the end of the child is noticed by polling this often.
constexpr int kPollSliceMs = 10;
// Output still arriving after the child has ended comes from something it left behind; take only this much.
constexpr qsizetype kTrailingOutputCap = 1 << 20;

// Owns one descriptor, closed on Reset or destruction; -1 means none.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
};

// A NUL byte would cut the argument short at constData(), so such input is refused.
bool Spawnable(const QByteArray& program, const QList<QByteArray>& arguments) {
  if (!program.startsWith('/') || program.contains('\0')) return false;
  for (const QByteArray& argument : arguments) {
    if (argument.contains('\0')) return false;
  }
  return true;
}

// The child gets empty input, the pipe as output, no other descriptor of ours, default signal handling
// and a process group of its own, so a time limit can end whatever it started too.
pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, int outputFd) {
  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDOUT_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

  // SIGKILL and SIGSTOP are removed because their handling cannot be changed.
  sigset_t none;
  sigset_t all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::sigdelset(&all, SIGKILL);
  ::sigdelset(&all, SIGSTOP);
  ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
  ::posix_spawnattr_setpgroup(&setup.attributes, 0);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.reserve(static_cast<size_t>(arguments.size()) + 2);
  // argv[0] is the program path itself, and the list ends with nullptr as exec requires.
  argv.push_back(const_cast<char*>(program.constData()));
  for (const QByteArray& argument : arguments) argv.push_back(const_cast<char*>(argument.constData()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not through errno.
  if (::posix_spawn(&pid, program.constData(), &setup.actions, &setup.attributes, argv.data(), environ) != 0) {
    return -1;
  }
  return pid;
}

// Reads what is there without blocking; closes the descriptor at the end of the output.
void Drain(UniqueFd& fd, QByteArray& output, qsizetype cap = -1) {
  char buffer[65536];
  qsizetype taken = 0;
  // The cap is checked before each read, so up to one buffer more than cap may be taken.
  while (fd.Get() >= 0 && (cap < 0 || taken < cap)) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, n);
      taken += n;
    } else if (n == 0) {
      fd.Reset();
    } else if (errno != EINTR) {
      // EAGAIN means no data yet and keeps the descriptor open for the next poll; any other error
      // closes it.
      if (errno != EAGAIN) fd.Reset();
      return;
    }
  }
}

int PollTimeout(const std::optional<Clock::time_point>& deadline, bool havePidFd) {
  int timeout = havePidFd ? -1 : kPollSliceMs;
  if (deadline) {
    // Rounding up keeps poll from waking just before the deadline: 3.2 ms left gives 4, and
    // min(10, 4) = 4 without a pidfd.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    const int limit = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    timeout = timeout < 0 ? limit : std::min(timeout, limit);
  }
  return timeout;
}

enum class Child { Running, Ended, Lost };

// Lost: someone else reaped it, so how it ended is unknown and counts as a failure.
Child Reap(pid_t pid, int options, int& status) {
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, options);
    if (r == pid) return Child::Ended;
    if (r == 0) return Child::Running;
    // ECHILD lands here when the child was already reaped elsewhere.
    if (errno != EINTR) return Child::Lost;
  }
}

void Record(Child child, int status, ProcessResult& result) {
  if (child != Child::Ended) return;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
}

void Await(pid_t pid, UniqueFd& output, std::optional<Clock::time_point> deadline, ProcessResult& result) {
  // If pidfd_open fails, the holder keeps -1 and the loop falls back to timed polling.
  UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  int status = 0;
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    if (output.Get() >= 0) fds[count++] = {output.Get(), POLLIN, 0};
    if (pidFd.Get() >= 0) fds[count++] = {pidFd.Get(), POLLIN, 0};
    ::poll(fds, count, PollTimeout(deadline, pidFd.Get() >= 0));  // EINTR only means: look again

    // Output is drained before the reap so nothing written before the child ended is lost.
    Drain(output, result.output);
    const Child child = Reap(pid, WNOHANG, status);
    if (child != Child::Running) {
      Drain(output, result.output, kTrailingOutputCap);
      Record(child, status, result);
      return;
    }
    if (deadline && Clock::now() >= *deadline) {
      ::kill(-pid, SIGKILL);
      result.timedOut = true;
      // The blocking wait collects the killed child, so no zombie is left behind.
      const Child killed = Reap(pid, 0, status);
      Record(killed, status, result);
      return;
    }
  }
}

}  // namespace

ProcessResult RunProcess(const QByteArray& program, const QList<QByteArray>& arguments,
                         std::optional<std::chrono::milliseconds> timeLimit) {
  ProcessResult result;
  if (!Spawnable(program, arguments)) return result;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

  // The baton stays released until this object is destroyed at return.
  BatonRelease release;
  std::optional<Clock::time_point> deadline;
  if (timeLimit) deadline = Clock::now() + *timeLimit;
  const pid_t pid = Spawn(program, arguments, writeEnd.Get());
  // Closing our copy of the write end lets the read end see end of output once the child closes
  // its own copy.
  writeEnd.Reset();
  if (pid < 0) return result;
  result.started = true;
  Await(pid, readEnd, deadline, result);
  return result;
}

}  // namespace platform
