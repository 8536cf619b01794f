/*
 * Finds the bundle's resolver program, runs it on a stored path written as lowercase hex digits
 * together with its byte count, and takes its output only when it names an absolute path. Each
 * call looks the resolver up again and starts a new process. The limit the process runs under is
 * shared state that only the testing hook changes.
 */
#include <chrono>

#include "platform/system/Bundle.h"
#include "platform/system/Process.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"

namespace Globals {

namespace {

// The resolver is a small program of ours; one that has not answered by then never will.
constexpr std::chrono::milliseconds kResolverTimeLimit{5000};
// Read by every Resolve call.
std::chrono::milliseconds gResolverTimeLimit = kResolverTimeLimit;

// Walks up the given number of parent folders; none when a parent runs out first.
std::optional<platform::FolderItem> Climb(const platform::FolderItem& item, int levels) {
  std::optional<platform::FolderItem> folder = item;
  for (int i = 0; i < levels && folder; ++i) folder = folder->Parent();
  return folder;
}

// A found child counts only when it exists on disk.
bool Usable(const std::optional<platform::FolderItem>& item) { return item && item->Exists(); }

// In the bundle's Applications folder first, else beside the bundle.
std::optional<platform::FolderItem> FindResolver() {
  const platform::FolderItem executable = platform::ExecutableFile();
  const QString name = QStringLiteral("absCommand");
  // Two levels up from the executable is Contents; four levels up is the folder that holds the
  // bundle.
  if (auto contents = Climb(executable, 2)) {
    if (auto applications = contents->Child(QStringLiteral("Applications"))) {
      auto inBundle = applications->Child(name);
      if (Usable(inBundle)) return inBundle;
    }
  }
  if (auto bundleFolder = Climb(executable, 4)) {
    auto beside = bundleFolder->Child(name);
    if (Usable(beside)) return beside;
  }
  return std::nullopt;
}

// Each byte becomes two lowercase digits, high half first: the byte 0xA3 gives "a3".
QByteArray HexDigits(const QByteArray& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  QByteArray hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
    platform::Yield();
  }
  return hex;
}

QString Resolve(const QByteArray& storedPath) {
  const auto resolver = FindResolver();
  if (!resolver) return {};
  const QByteArray hex = HexDigits(storedPath);
  // The count of source bytes, half the digits: a 3-byte path gives 6 digits and "3".
  const QByteArray count = QByteArray::number(hex.size() / 2);

  const platform::ProcessResult run = platform::RunProcess(resolver->NativeBytes(), {hex, count}, gResolverTimeLimit);
  // A resolver that cannot start, overruns the limit or exits with nonzero status gives "" just as
  // a missing one does.
  if (!run.started || run.timedOut || run.exitStatus != 0) return {};
  // Only an absolute path counts as an answer; FromShellPath refuses anything else.
  if (run.output.isEmpty() || run.output.contains('\0')) return {};
  const auto item = platform::FolderItem::FromShellPath(platform::DecodeName(run.output));
  return item ? item->NativePath() : QString();
}

}  // namespace

QString gAbsPath_ex(const QByteArray& storedPath) {
  // An empty stored path gives "" without looking for the resolver.
  if (storedPath.isEmpty()) return {};
  return Resolve(storedPath);
}

void SetResolverTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit) {
  gResolverTimeLimit = limit.value_or(kResolverTimeLimit);
}

}  // namespace Globals
