/*
 * Runs the resolver on the arguments after the program name and the running system's volumes,
 * writes its error and output text, and exits with its status.
 */
#include <unistd.h>

#include <cerrno>
#include <string>

#include "AbsCommand.h"

namespace {

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // When argc is 0 the range starts at argv itself, so it is empty.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const abscommand::Outcome outcome = abscommand::Run(arguments, abscommand::ReadVolumes());
  WriteAll(STDERR_FILENO, outcome.error);
  // A failed write of the answer turns the exit status into kUnresolvable, while a failed error
  // write leaves the status unchanged.
  if (!WriteAll(STDOUT_FILENO, outcome.output)) return abscommand::kUnresolvable;
  return outcome.status;
}
