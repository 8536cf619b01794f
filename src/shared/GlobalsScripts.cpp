/*
 * Runs the bundle's .scpt scripts through /bin/sh under a time limit and turns the result into a
 * status and, on failure, a message. gShellAppleScript chooses the arguments by script name,
 * gRunBundleScript locates and runs the script, and gScriptFailureText words the outcome.
 */
#include "platform/system/Bundle.h"
#include "platform/system/Process.h"
#include "platform/system/Trash.h"
#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"

namespace Globals {

namespace {

// Shared by every run; only SetScriptTimeLimitForTesting changes it.
std::chrono::milliseconds gScriptTimeLimit = kScriptTimeLimit;

bool SameName(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Names are compared ignoring case; each argument is encoded as a native name, and any other
// script gets no arguments.
QList<QByteArray> ScriptArguments(const QString& scriptName, const QString& argument1, const QString& argument2) {
  if (SameName(scriptName, "deleteFolderItem") || SameName(scriptName, "revealFolderItem")) {
    return {platform::EncodeName(argument1)};
  }
  if (SameName(scriptName, "deleteMyself")) return {platform::EncodeName(argument1), platform::EncodeName(argument2)};
  return {};
}

// Resources beside the executable's folder: <bundle>/Contents/Resources.
std::optional<platform::FolderItem> ScriptFile(const QString& scriptName) {
  const auto resources = platform::ResourcesFolder();
  // A missing Resources folder or script both end as none, which the runner reports as "file not
  // found.".
  if (!resources || !resources->Exists()) return std::nullopt;
  auto script = resources->Child(scriptName + QStringLiteral(".scpt"));
  if (!script || !script->Exists()) return std::nullopt;
  return script;
}

// A shell cannot be started: 127, as a shell reports a command it cannot run; ended by a signal: 128 + it.
int StatusOf(const platform::ProcessResult& run) {
  // A run ended by signal 9 answers 137.
  if (!run.started) return 127;
  if (run.termSignal != 0) return 128 + run.termSignal;
  return run.exitStatus;
}

}  // namespace

std::optional<int> gRunBundleScript(const QString& scriptName, const QList<QByteArray>& arguments) {
  const auto script = ScriptFile(scriptName);
  if (!script) return std::nullopt;
  QList<QByteArray> command = arguments;
  // The script's path goes first, so the shell runs that file and hands it the remaining arguments
  // in order.
  command.prepend(script->NativeBytes());
  // The time is taken before the run starts and, on a timeout, passed on with the item's encoded
  // path.
  const auto started = std::chrono::system_clock::now();
  const platform::ProcessResult run = platform::RunProcess(QByteArrayLiteral("/bin/sh"), command, gScriptTimeLimit);
  // A removal cut off by the limit may have left the item's info file in the Trash without the item.
  if (run.timedOut && SameName(scriptName, "deleteFolderItem") && !arguments.isEmpty()) {
    platform::DropUnfinishedTrashInfo(arguments.front(), started);
  }
  return StatusOf(run);
}

QString gScriptFailureText(const std::optional<int>& status) {
  if (!status) return QStringLiteral("file not found.");
  // A status of 137 gives "error code: 137".
  if (*status != 0) return QStringLiteral("error code: ") + QString::number(*status);
  return {};
}

void gShellAppleScript(const QString& scriptName, const QString& argument1, const QString& argument2) {
  const QString failure =
      gScriptFailureText(gRunBundleScript(scriptName, ScriptArguments(scriptName, argument1, argument2)));
  // Only a failed run shows a message.
  if (!failure.isEmpty()) platform::MsgBox(failure);
}

void SetScriptTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit) {
  gScriptTimeLimit = limit.value_or(kScriptTimeLimit);
}

}  // namespace Globals
