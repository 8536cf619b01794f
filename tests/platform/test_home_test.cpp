// The test executables' own home: whatever a test leaves in the home, such as the settings file that Qt's
// dialogs write, must land in a temporary folder and never in the home of whoever runs the tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QString Variable(const char* name) { return QFile::decodeName(qgetenv(name)); }

TEST(TestHomeTest, HomeAndEveryXdgFolderLieInOneTemporaryFolder) {
  const QString home = Variable("HOME");
  ASSERT_TRUE(home.startsWith(QDir::tempPath() + QStringLiteral("/tavon-test-"))) << home.toStdString();
  const QString root = home.left(home.lastIndexOf(QLatin1Char('/')));
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString folder = Variable(name);
    EXPECT_TRUE(folder.startsWith(root + QLatin1Char('/'))) << name << " " << folder.toStdString();
    EXPECT_TRUE(QDir(folder).exists()) << name;
  }
  struct stat st {};
  ASSERT_EQ(::stat(qgetenv("XDG_RUNTIME_DIR").constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TestHomeTest, QtsOwnSettingsFileIsWrittenThere) {
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  settings.setValue(QStringLiteral("test/written"), true);
  settings.sync();
  EXPECT_TRUE(settings.fileName().startsWith(Variable("XDG_CONFIG_HOME") + QLatin1Char('/')))
      << settings.fileName().toStdString();
  EXPECT_TRUE(QFile::exists(settings.fileName()));
}

}  // namespace
