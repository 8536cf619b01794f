#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>

#include "platform/system/SpecialFolders.h"
#include "support/TempTree.h"

using testing_support::ScopedHome;
using testing_support::TempTree;

namespace {

std::string DocumentsFolder() {
  return platform::SpecialFolder(platform::SpecialFolderKind::Documents)->NativePath().toStdString();
}

}  // namespace

// The documents folder is taken from the user-dirs file only when reading it can neither wait for ever (a pipe
// in its place) nor run long (a file no real one is as large as); otherwise it goes by its default name.
TEST(SpecialFoldersTest, DocumentsComeOnlyFromAUserDirsFileThatCanBeReadSafely) {
  TempTree tree;
  const ScopedHome home(tree);
  const QString config = tree.Folder(QStringLiteral("home/.config"));
  const QString file = config + QStringLiteral("/user-dirs.dirs");
  const QByteArray line = "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  const std::string defaultName = tree.Path(QStringLiteral("home/Documents")).toStdString();
  const std::string named = tree.Path(QStringLiteral("home/Papers")).toStdString();

  tree.File(QStringLiteral("home/.config/user-dirs.dirs"), line);
  EXPECT_EQ(DocumentsFolder(), named);

  tree.File(QStringLiteral("home/.config/user-dirs.dirs"),
            QByteArray(platform::kMaxUserDirsBytes, '#').append('\n').append(line));
  EXPECT_EQ(DocumentsFolder(), defaultName);

  // A pipe with a writer waiting behind it: a reader that opened it would be given the line and take it.
  QFile::remove(file);
  ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  QProcess writer;
  writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$2\""),
                                           QStringLiteral("sh"), QString::fromUtf8(line), file});
  ASSERT_TRUE(writer.waitForStarted());
  EXPECT_EQ(DocumentsFolder(), defaultName);
  writer.kill();
  writer.waitForFinished();
}
