#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "application/App.h"
#include "application/Startup.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/ui/Application.h"
#include "shared/Globals.h"
#include "support/TempTree.h"

namespace app_test {

// The application as the process opens it, its catalogue read and its main window shown; the event loop is
// the test's to run.
inline std::unique_ptr<App> OpenAsTheProcessDoes() {
  Globals::gItem.clear();
  std::unique_ptr<App> app = Startup::NewAppInstance();
  Startup::ApplicationAddMenuHandlers(*app);
  app->Open();
  Startup::MakeDefaultView(*app, &Window1::OpenMainWindow);
  return app;
}

inline const QString kBundleExe = QStringLiteral("Apps/TAVON Uninstaller.app/Contents/MacOS/tavon-uninstaller");
inline const QString kResources = QStringLiteral("Apps/TAVON Uninstaller.app/Contents/Resources");
inline const QString kLproj = QStringLiteral("Apps/TAVON Uninstaller.app/Contents/Resources/Japanese.lproj");
// The folder that an empty path names: the one that holds the bundle.
inline const QString kDefaultFolder = QStringLiteral("Apps");

// Points the program's executable at a file of the tree for the life of the object.
class ScopedExecutable {
 public:
  ScopedExecutable(const testing_support::TempTree& tree, const QString& relative) {
    tree.File(relative, "#!/bin/sh\n");
    platform::SetExecutableFileForTesting(tree.Path(relative));
  }
  ~ScopedExecutable() { platform::SetExecutableFileForTesting(std::nullopt); }
  ScopedExecutable(const ScopedExecutable&) = delete;
  ScopedExecutable& operator=(const ScopedExecutable&) = delete;
};

// Records what the desktop would have been asked to open, for the life of the object.
class ScopedOpenRecorder {
 public:
  ScopedOpenRecorder() {
    platform::SetDesktopOpenerForTesting([this](const QUrl& url) {
      opened.push_back(url);
      return opens;
    });
  }
  ~ScopedOpenRecorder() { platform::SetDesktopOpenerForTesting(nullptr); }
  ScopedOpenRecorder(const ScopedOpenRecorder&) = delete;
  ScopedOpenRecorder& operator=(const ScopedOpenRecorder&) = delete;

  std::vector<QUrl> opened;
  bool opens = true;  // false: as if no application could take it
};

// A stand-in bundle script that appends one line per run to a record file: the argument count, then
// each argument in brackets.
inline QString RecordingScript(const testing_support::TempTree& tree, const QString& relative,
                               const QString& recordFile, const QByteArray& extra = {}) {
  const QByteArray body = "{ printf '%s' \"$#\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; " + extra +
                          " echo; } >> '" + QFile::encodeName(recordFile) + "'\n";
  return tree.Script(relative, body);
}

inline QStringList RecordedRuns(const QString& recordFile) {
  QFile file(recordFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace app_test
