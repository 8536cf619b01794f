// The dialogs of the main window in Japanese under Qt's own chooser, offscreen: what Qt asks to be translated
// while a dialog shows finds a translation, and no shown text of a dialog is an English word; the folder
// chooser that the folder search opens says "フォルダ" for a folder.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QTreeView>

#include "ToolbarTestSupport.h"
#include "platform/toolbar/ToolbarCustomize.h"
#include "platform/ui/Application.h"
#include "support/ModalDialogs.h"

namespace {

using testing_support::WhenModalShown;
using toolbar_test::ItemNamed;
using toolbar_test::ViewOf;

// What Qt asked for and no translation answered. Installed before the translations, it is asked after them.
class UntranslatedTexts : public QTranslator {
 public:
  bool isEmpty() const override { return false; }

  // Qt asks from its folder-reading thread as well.
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    // Qt looks key names up to read the shortcuts that it sets; it shows none of them.
    if (qstrcmp(context, "QShortcut") == 0) return {};
    const QMutexLocker lock(&mutex_);
    asked_.insert(QString::fromUtf8(context) + QStringLiteral(": ") + QString::fromUtf8(sourceText));
    return {};
  }

  QStringList Take() {
    const QMutexLocker lock(&mutex_);
    QStringList asked(asked_.begin(), asked_.end());
    asked_.clear();
    asked.sort();
    return asked;
  }

 private:
  mutable QMutex mutex_;
  mutable QSet<QString> asked_;
};

UntranslatedTexts& Untranslated() {
  static UntranslatedTexts recorder;
  return recorder;
}

// The shown texts of a dialog that hold a Latin word, leaving out what names files and folders: the chooser's
// path, its places and the names of its files. "OK" is Japanese as well, and "Finderに表示" is a command's name.
QStringList EnglishTexts(QWidget* dialog) {
  QStringList texts{dialog->windowTitle()};
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    texts << widget->toolTip();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget);
        combo != nullptr && combo->objectName() != QStringLiteral("lookInCombo")) {
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    }
    if (auto* header = qobject_cast<QHeaderView*>(widget)) {
      for (int i = 0; i < header->count(); ++i) texts << header->model()->headerData(i, Qt::Horizontal).toString();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget);
               view != nullptr && view->model() != nullptr && view->objectName() != QStringLiteral("sidebar")) {
      // Of the chooser's files their sizes and kinds: the names are the files' own, and the dates follow the
      // session's settings as the desktop's do.
      const QModelIndex root = view->rootIndex();
      const bool files = qobject_cast<QFileSystemModel*>(view->model()) != nullptr;
      const int first = files ? 1 : 0;
      const int last = files ? 2 : view->model()->columnCount(root) - 1;
      for (int row = 0; row < view->model()->rowCount(root); ++row) {
        for (int column = first; column <= last; ++column) {
          texts << view->model()->index(row, column, root).data().toString();
        }
      }
    }
  }
  // The commands of its context menus, made before they open.
  for (const QAction* action : dialog->findChildren<QAction*>()) texts << action->text();
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
  QStringList english;
  for (const QString& text : texts) {
    for (const QRegularExpressionMatch& found : word.globalMatch(text)) {
      if (found.captured() != QStringLiteral("OK") && found.captured() != QStringLiteral("Finder")) {
        english << text;
        break;
      }
    }
  }
  return english;
}

std::string Listed(const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); }

class JapaneseDialogsTest : public ::testing::Test {
 protected:
  // Installed first, the recorder is asked last. A failure here would only skip the tests: it is told below.
  static void SetUpTestSuite() {
    QCoreApplication::installTranslator(&Untranslated());
    translated_ = platform::UseJapaneseQtTexts();
  }
  void SetUp() override { ASSERT_TRUE(translated_) << "Qt's Japanese translations are not installed"; }
  static void TearDownTestSuite() { QCoreApplication::removeTranslator(&Untranslated()); }

  JapaneseDialogsTest() : home_(tree_) {
    tree_.Folder(QStringLiteral("home/Documents/写真"));
    tree_.Folder(QStringLiteral("home/Documents/手紙"));
  }

  void Click(const QString& identifier) {
    QToolButton* button = ViewOf(*window_)->ButtonFor(ItemNamed(*window_, identifier));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
  window_test::ScopedBundle bundle_;
  // The toolbar's classes as a new process has them, before the window registers its own.
  struct FreshClasses {
    FreshClasses() { CocoaToolBar::ResetForTesting(); }
    ~FreshClasses() { CocoaToolBar::ResetForTesting(); }
  } classes_;
  window_test::FreshWindow window_;
  static inline bool translated_ = false;
};

// Qt's own chooser, as the folder search opens it where the desktop offers none of its own.
TEST_F(JapaneseDialogsTest, TheFolderChooserSaysFolderInJapanese) {
  Untranslated().Take();
  QStringList kinds;
  QStringList english;
  WhenModalShown<QFileDialog>([&](QFileDialog* chooser) {
    // The chooser reads its folder on a thread of its own.
    auto* view = chooser->findChild<QTreeView*>(QStringLiteral("treeView"));
    const auto listed = [&] {
      kinds.clear();
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        kinds << view->model()->index(row, 2, view->rootIndex()).data().toString();
      }
      return kinds.size() == 2 && !kinds.contains(QString());
    };
    EXPECT_TRUE(view != nullptr && window_test::WaitFor(listed)) << Listed(kinds);
    english = EnglishTexts(chooser);
    chooser->reject();
  });
  ASSERT_NO_FATAL_FAILURE(Click(toolbar_test::kSelect));
  EXPECT_EQ(kinds, QStringList(2, QStringLiteral("フォルダ"))) << Listed(kinds);
  EXPECT_TRUE(english.isEmpty()) << Listed(english);
  const QStringList untranslated = Untranslated().Take();
  EXPECT_TRUE(untranslated.isEmpty()) << Listed(untranslated);
  EXPECT_TRUE(window_test::RunEnded(*window_)) << "a cancelled choice starts no search";
}

// The window's other dialogs: a question, and the toolbar's context menu with the customisation dialog.
TEST_F(JapaneseDialogsTest, TheWindowsOtherDialogsShowNoEnglish) {
  Untranslated().Take();
  QStringList english;
  WhenModalShown<QMessageBox>([&](QMessageBox* question) {
    english = EnglishTexts(question);
    question->reject();
  });
  ASSERT_NO_FATAL_FAILURE(Click(toolbar_test::kClear));
  EXPECT_TRUE(english.isEmpty()) << "the question: " << Listed(english);

  std::unique_ptr<QMenu> menu(ViewOf(*window_)->MakeContextMenu());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(EnglishTexts(menu.get()).isEmpty()) << "the context menu: " << Listed(EnglishTexts(menu.get()));
  platform::ToolbarCustomizeDialog* dialog = ViewOf(*window_)->RunCustomizationPalette();
  ASSERT_NE(dialog, nullptr);
  window_test::Settle();
  EXPECT_TRUE(EnglishTexts(dialog).isEmpty()) << "the customisation: " << Listed(EnglishTexts(dialog));
  dialog->reject();
  const QStringList untranslated = Untranslated().Take();
  EXPECT_TRUE(untranslated.isEmpty()) << Listed(untranslated);
}

}  // namespace
