#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <optional>

namespace platform {

struct ProcessResult {
  bool started = false;   // false: the program could not be started
  bool timedOut = false;  // true: it was killed when the time limit ran out
  int exitStatus = -1;    // its exit status; -1 when it did not exit normally
  int termSignal = 0;     // the signal that ended it, when one did
  QByteArray output;      // its standard output, whole
};

// Runs a program by its absolute path with separate arguments: no shell, no PATH search, no quoting.
// Standard output is read while the child runs; standard input is empty. The calling thread gives the
// baton up while it waits. With a time limit, a child still running then is killed.
// The wait ends when the child has ended: what it left running in the background may keep its output open,
// and is not waited for.
ProcessResult RunProcess(const QByteArray& program, const QList<QByteArray>& arguments,
                         std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

}  // namespace platform
