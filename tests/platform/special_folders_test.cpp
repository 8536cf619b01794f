#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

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

// The documents folder is read here as Qt reads it, without Qt reading the file: whatever the line's form, the
// answer is Qt's own for the same file.
TEST(SpecialFoldersTest, DocumentsAreReadAsQtReadsThem) {
  TempTree tree;
  const ScopedHome home(tree);
  const QByteArray lines[] = {
      "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n",
      "XDG_DOCUMENTS_DIR=$HOME/Papers/\n",
      "XDG_DOCUMENTS_DIR=\"/srv/papers\"\r\n",
      "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n",
      "XDG_DOCUMENTS_DIR=$HOME/a_DIR=b\n",
      " XDG_DOCUMENTS_DIR=\"$HOME/indented\"\n",
      "\xEF\xBB\xBFXDG_DOCUMENTS_DIR=$HOME/marked\n",
      QByteArray(reinterpret_cast<const char*>(u"\uFEFFXDG_DOCUMENTS_DIR=$HOME/wide\n"), 30 * 2),
      "XDG_DOCUMENTS_DIR=\"$HOME/D\xFF"
      "c\"\n",
      "",
  };
  for (const QByteArray& text : lines) {
    tree.File(QStringLiteral("home/.config/user-dirs.dirs"), text);
    EXPECT_EQ(DocumentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString())
        << text.toStdString();
  }
}
