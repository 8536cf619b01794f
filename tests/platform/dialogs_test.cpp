/*
 * Tests the dialog service, both the Qt-backed one and the scripted one installed for tests. Each
 * Qt test registers a handler with WhenModalShown before the blocking call. The call does not
 * return until that handler ends the dialog, so the handler also checks what the dialog shows. The
 * tests cover which buttons a message dialog offers and the answer it gives for each way it ends,
 * modality under a parent, focus returning to the window, scrolling of an oversized message,
 * Japanese Qt texts, refusal of calls from other threads, and MsgBox calls from a worker being
 * served one at a time on the main thread.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalDialogs.h"
#include "support/TempTree.h"
#include "support/Workers.h"

using platform::DialogButton;
using platform::MessageDialogSpec;
using testing_support::WhenModalShown;

namespace {

// The captions are sorted so that the test compares the set of buttons, not the order the box lays
// them out in; the expected list in the test body is sorted the same way.
QStringList VisibleCaptions(QMessageBox* box) {
  QStringList captions;
  for (QAbstractButton* button : box->buttons()) captions << button->text();
  captions.sort();
  return captions;
}

// Returns the first button whose caption matches exactly. On no match it records a non-fatal
// failure and returns nullptr, so the caller must still end the box itself or the modal call would
// never return.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& caption) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == caption) return button;
  }
  ADD_FAILURE() << "no button " << caption.toStdString();
  return nullptr;
}

// sendEvent delivers the key press synchronously, so the box has already reacted when the caller
// checks whether it is still visible.
void PressEscape(QWidget* widget) {
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(widget, &escape);
}

enum class Ending { Press, Close, Escape };

// One row of the parameterized test. alternate and cancel choose which optional buttons the spec
// asks for. An empty actionCaption leaves the caption to the service (the OnlyActionEmptyCaption
// row expects "OK"). press names the button clicked for Ending::Press, and expected is the answer
// the service must return.
struct MessageCase {
  const char* name;
  bool alternate;
  bool cancel;
  QString actionCaption;
  Ending ending;
  QString press;  // the caption of the button pressed
  QStringList expectedCaptions;
  DialogButton expected;
};

// Makes gtest print a row by its name in messages instead of dumping its bytes.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class QtMessageDialog : public ::testing::TestWithParam<MessageCase> {};

TEST_P(QtMessageDialog, ShowsTheAskedButtonsAndAnswersTheEnding) {
  const MessageCase& c = GetParam();
  MessageDialogSpec spec;
  spec.alternateVisible = c.alternate;
  spec.cancelVisible = c.cancel;
  spec.alternateCaption = QStringLiteral("保存しない");
  spec.cancelCaption = QStringLiteral("キャンセル");
  spec.actionCaption = c.actionCaption;
  spec.message = QStringLiteral("本当にクリアしますか？");
  spec.explanation = QStringLiteral("説明");

  // Registered before the service call, because that call blocks until this handler has ended the
  // box.
  WhenModalShown<QMessageBox>([&c](QMessageBox* box) {
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(), QStringLiteral("本当にクリアしますか？"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("説明"));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    QStringList expected = c.expectedCaptions;
    expected.sort();
    EXPECT_EQ(VisibleCaptions(box), expected);
    switch (c.ending) {
      case Ending::Press:
        // If the named button is missing, the box is rejected so the test fails on its answer
        // instead of hanging.
        if (QAbstractButton* button = ButtonNamed(box, c.press)) {
          button->click();
        } else {
          box->reject();
        }
        break;
      case Ending::Close:
        box->close();
        // A close the box ignores is followed by reject(), so the modal call still returns and the
        // answer, not a hang, shows the failure.
        if (box->isVisible()) box->reject();  // the ending must not be refused
        break;
      case Ending::Escape:
        PressEscape(box);
        if (box->isVisible()) box->reject();
        break;
    }
  });
  // The answer follows from how the box ended. For example, Escape on a box with Cancel gives
  // Cancel, while Close or Escape on a box with only the action button gives None.
  const auto service = platform::MakeQtDialogService();
  EXPECT_EQ(service->ShowMessageDialog(nullptr, spec), c.expected);
}

// These must equal the captions the spec passes and the service's own default, because ButtonNamed
// and VisibleCaptions compare text exactly.
const QString kOK = QStringLiteral("OK");
const QString kCancel = QStringLiteral("キャンセル");
const QString kAlternate = QStringLiteral("保存しない");
const QString kConnect = QStringLiteral("接続する");

// The final lambda names each instance after its row, so row names must be unique and valid in a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Endings, QtMessageDialog,
    ::testing::Values(
        MessageCase{"OnlyActionEmptyCaption", false, false, {}, Ending::Press, kOK, {kOK}, DialogButton::Action},
        MessageCase{"OnlyActionClosed", false, false, kConnect, Ending::Close, {}, {kConnect}, DialogButton::None},
        MessageCase{"OnlyActionEscape", false, false, kConnect, Ending::Escape, {}, {kConnect}, DialogButton::None},
        MessageCase{"CancelPressed", false, true, {}, Ending::Press, kCancel, {kOK, kCancel}, DialogButton::Cancel},
        MessageCase{
            "CancelByEscape", false, true, kConnect, Ending::Escape, {}, {kConnect, kCancel}, DialogButton::Cancel},
        MessageCase{
            "ActionOfTwo", false, true, kConnect, Ending::Press, kConnect, {kConnect, kCancel}, DialogButton::Action},
        MessageCase{"AlternatePressed",
                    true,
                    true,
                    kConnect,
                    Ending::Press,
                    kAlternate,
                    {kConnect, kCancel, kAlternate},
                    DialogButton::Alternate}),
    [](const ::testing::TestParamInfo<MessageCase>& row) { return std::string(row.param.name); });

// With a parent window the box is window modal and parented to it, unlike the application-modal
// boxes shown with a null parent. Clicking its default button answers Action.
TEST(QtDialogs, MessageDialogIsWindowModalWithinItsParent) {
  QWidget window;
  window.show();
  WhenModalShown<QMessageBox>([&window](QMessageBox* box) {
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    box->defaultButton()->click();
  });
  MessageDialogSpec spec;
  spec.cancelVisible = true;
  spec.cancelCaption = kCancel;
  EXPECT_EQ(platform::MakeQtDialogService()->ShowMessageDialog(&window, spec), DialogButton::Action);
}

// The plain message box carries no icon and is ended through its Ok button.
TEST(QtDialogs, MessageBoxShowsItsTextPlain) {
  WhenModalShown<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->text(), QStringLiteral("not found."));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    box->button(QMessageBox::Ok)->click();
  });
  platform::MakeQtDialogService()->MessageBox(QStringLiteral("not found."));
}

TEST(QtDialogs, SelectFolderStartsInTheGivenFolderAndAnswersTheChoice) {
  testing_support::TempTree tree;
  const QString start = tree.Folder(QStringLiteral("start"));
  const QString chosen = tree.Folder(QStringLiteral("start/chosen"));
  const auto service = platform::MakeQtDialogService();

  // Checks that the chooser starts in the given folder and picks folders, then accepts
  // "start/chosen" so that path must come back.
  WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("フォルダを選択"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->directory().absolutePath(), start);
    dialog->selectFile(chosen);
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto answer =
      service->SelectFolder(nullptr, QStringLiteral("フォルダを選択"), tree.Item(QStringLiteral("start")));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->NativePath(), chosen);

  // Rejecting the chooser, here opened with no start folder, must give an empty answer.
  WhenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(service->SelectFolder(nullptr, QStringLiteral("フォルダを選択"), std::nullopt).has_value());
}

// Each real dialog, answered as a user answers it (the chooser by typing a folder's path and Return), leaves the
// window it came from active with the focus where it was.
TEST(QtDialogs, EveryDialogGivesTheKeyboardBackToItsWindow) {
  testing_support::TempTree tree;
  const QString folder = tree.Folder(QStringLiteral("chosen"));
  QWidget window;
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  second->move(0, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Focus goes to the second field, so the check can tell focus that was given back apart from
  // focus that landed on the first child by default.
  second->setFocus();

  struct Case {
    const char* name;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"message dialog",
       [&window] {
         WhenModalShown<QMessageBox>([](QMessageBox* box) { box->defaultButton()->click(); });
         platform::Dialogs().ShowMessageDialog(&window, MessageDialogSpec{});
       }},
      {"message box",
       [] {
         WhenModalShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
         platform::Dialogs().MessageBox(QStringLiteral("not found."));
       }},
      {"folder chooser",
       [&window, &folder] {
         WhenModalShown<QFileDialog>([&folder](QFileDialog* dialog) {
           // "fileNameEdit" is the object name of the name field in Qt's own file dialog; typing
           // the path and pressing Return answers it as a user would.
           auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
           ASSERT_NE(field, nullptr);
           field->setFocus();
           QTest::keyClicks(field, folder);
           QTest::keyClick(field, Qt::Key_Return);
         });
         EXPECT_TRUE(platform::Dialogs().SelectFolder(&window, QStringLiteral("p"), std::nullopt).has_value());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show();
    // kHangLimitMs bounds the wait, so a window that never becomes active fails the test instead
    // of stalling it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing_support::kHangLimitMs));
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), second);
  }
  // The question before a search and the chooser at once after it, before the desktop has answered in between.
  cases[0].show();
  cases[2].show();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing_support::kHangLimitMs));
  EXPECT_EQ(QApplication::activeWindow(), &window);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_NE(QApplication::focusWidget(), first);
}

// A message taller than the screen (the end report of a long removal) keeps to the screen with its button in view,
// scrolls, and is an alert whose whole text a screen reader reads.
TEST(QtDialogs, AMessageTallerThanTheScreenScrollsInABoxThatFitsIt) {
  // The heading plus 41 two-line entries is meant to be taller than the available screen, which
  // forces the box onto its scrolling path.
  QString text = QStringLiteral("次の項目はゴミ箱に移動しませんでした。\n");
  for (int i = 0; i < 41; ++i) {
    text +=
        QStringLiteral("\n・/home/user/Library/Preferences/item %1\n　保護された場所なので移動しませんでした。").arg(i);
  }
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  bool shown = false;
  WhenModalShown<QDialog>([&](QDialog* box) {
    shown = true;
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().height() << " > " << screen.height();
    auto* buttons = box->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    // The OK button holds the focus even though it sits below a scroll area.
    EXPECT_EQ(box->focusWidget(), ok);
    auto* area = box->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // A positive scroll maximum shows the content overflows the area, so the text really scrolls
    // instead of being cut off.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);

    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    QStringList texts;
    // Collects the names of all static-text nodes under the alert, depth first. The expectation of
    // exactly one entry equal to the whole text means the message must live in a single label.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (node->role() == QAccessible::StaticText) texts << node->text(QAccessible::Name);
      for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* child = node->child(i)) walk(child);
      }
    };
    walk(alert);
    EXPECT_EQ(texts, QStringList{text});
    ok->click();
  });
  platform::MakeQtDialogService()->MessageBox(text);
  EXPECT_TRUE(shown);
}

// Qt's own texts follow the interface into Japanese, and nothing keeps a desktop from giving its own
// chooser (offscreen there is none, so Qt's own one shows, in Japanese).
TEST(QtDialogs, QtsOwnTextsAreJapaneseAndTheDesktopsChooserIsNotRefused) {
  ASSERT_TRUE(platform::UseJapaneseQtTexts()) << "Qt's Japanese translations are not installed";
  // Calling it again must still report success.
  EXPECT_TRUE(platform::UseJapaneseQtTexts());
  const std::pair<const char*, const char*> sources[] = {{"QFileDialog", "Look in:"},
                                                         {"QFileDialog", "Create New Folder"},
                                                         {"QPlatformTheme", "Cancel"},
                                                         {"QLineEdit", "&Copy"}};
  for (const auto& [context, source] : sources) {
    const QString shown = QCoreApplication::translate(context, source);
    EXPECT_NE(shown, QString::fromLatin1(source)) << context << " " << source;
    // Requiring one character at U+3000 or above shows the translation is Japanese, not merely
    // different from the English source.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
        << shown.toStdString();
  }

  WhenModalShown<QFileDialog>([](QFileDialog* dialog) {
    // The handler runs only on the dialog Qt itself shows offscreen; the option being unset shows
    // a desktop's chooser is not refused.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QStringList buttons;
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) buttons << button->text();
    EXPECT_TRUE(buttons.contains(QCoreApplication::translate("QPlatformTheme", "Cancel")))
        << buttons.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
    dialog->reject();
  });
  EXPECT_FALSE(platform::MakeQtDialogService()->SelectFolder(nullptr, QStringLiteral("フォルダを選択"), std::nullopt));
}

TEST(QtDialogs, EveryCallOffTheMainThreadIsRefused) {
  const auto service = platform::MakeQtDialogService();
  // Covers each of the service's four entry points, Beep included.
  const std::vector<std::function<void()>> calls = {
      [&] { service->Beep(); },
      [&] { service->MessageBox(QStringLiteral("x")); },
      [&] { service->ShowMessageDialog(nullptr, MessageDialogSpec{}); },
      [&] { service->SelectFolder(nullptr, QString(), std::nullopt); },
  };
  for (const auto& call : calls) {
    bool refused = false;
    // Only ThreadAccessingUIException is caught; any other exception escaping the thread would end
    // the process through std::terminate. refused is read only after join, which orders the write
    // before the read.
    std::thread worker([&] {
      try {
        call();
      } catch (const platform::ThreadAccessingUIException&) {
        refused = true;
      }
    });
    worker.join();
    EXPECT_TRUE(refused);
  }
}

using Worker = testing_support::FunctionThread;

// Runs body on a worker while the main thread's event loop serves it, until the worker is done.
void RunOnWorker(std::function<void()> body) {
  // The main thread's event loop must be running so that work the worker posts with RunOnMain is
  // served; the last thing posted is the quit.
  QEventLoop loop;
  // Capturing loop by reference is sound because this function waits in exec() and Join() before
  // loop goes out of scope.
  auto worker = std::make_shared<Worker>([&loop, body] {
    body();
    platform::RunOnMain([&loop] { loop.quit(); });
  });
  worker->Run();
  // A 20-second timer ends the loop with a failure if the worker never posts its quit.
  QTimer::singleShot(20000, &loop, [&loop] {
    ADD_FAILURE() << "the worker did not finish";
    loop.quit();
  });
  loop.exec();
  worker->Join();
}

TEST(MsgBox, AWorkersMessagesAppearOnTheMainThreadOneAtATime) {
  std::atomic<int> returned{0};
  int shown = 0;
  std::function<void(QMessageBox*)> press = [&](QMessageBox* box) {
    // The worker still waits for the box on the screen.
    EXPECT_EQ(returned.load(), shown);
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* widget) { return qobject_cast<QMessageBox*>(widget) && widget->isVisible(); }),
              1);
    EXPECT_EQ(box->text(), shown == 0 ? QStringLiteral("first") : QStringLiteral("second"));
    ++shown;
    // The handler is registered again before the click, because the worker may show its second box
    // as soon as the first is answered. It refers to itself through press, which stays alive for
    // the whole test.
    if (shown < 2) WhenModalShown<QMessageBox>(press);
    box->button(QMessageBox::Ok)->click();
  };
  WhenModalShown<QMessageBox>(press);
  RunOnWorker([&returned] {
    platform::MsgBox(QStringLiteral("first"));
    ++returned;
    platform::MsgBox(QStringLiteral("second"));
    ++returned;
  });
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(returned.load(), 2);
}

TEST(MsgBox, ReachesAServiceInstalledForTests) {
  // While this object lives, MsgBox from either thread reaches the scripted service, which records
  // the messages in call order.
  platform::ScopedScriptedDialogs dialogs;
  platform::MsgBox(QStringLiteral("on the main thread"));
  RunOnWorker([] { platform::MsgBox(QStringLiteral("from a worker")); });
  EXPECT_EQ(dialogs->Messages(),
            (std::vector<QString>{QStringLiteral("on the main thread"), QStringLiteral("from a worker")}));
}

// Queued answers are used up in order. An answer naming a button the dialog does not show gives
// None, and an empty queue also gives None.
TEST(ScriptedDialogs, AnswersInOrderAndOnlyWithButtonsTheDialogShows) {
  platform::ScopedScriptedDialogs dialogs;
  MessageDialogSpec two;
  two.cancelVisible = true;
  dialogs->QueueAnswer(DialogButton::Cancel);
  dialogs->QueueAnswer(DialogButton::Alternate);  // not shown by a two-button dialog
  EXPECT_EQ(platform::Dialogs().ShowMessageDialog(nullptr, two), DialogButton::Cancel);
  EXPECT_EQ(platform::Dialogs().ShowMessageDialog(nullptr, two), DialogButton::None);
  EXPECT_EQ(platform::Dialogs().ShowMessageDialog(nullptr, two), DialogButton::None);  // nothing queued

  testing_support::TempTree tree;
  dialogs->QueueFolder(tree.Item(QStringLiteral("a")));
  EXPECT_EQ(platform::Dialogs().SelectFolder(nullptr, QStringLiteral("p"), std::nullopt),
            tree.Item(QStringLiteral("a")));
  EXPECT_FALSE(platform::Dialogs().SelectFolder(nullptr, QStringLiteral("p"), std::nullopt).has_value());
  // The count is three message dialogs plus two folder choices, the second of which found nothing
  // queued and answered empty.
  EXPECT_EQ(dialogs->Events().size(), 5u);
  EXPECT_EQ(dialogs->EventsOf(platform::ScriptedDialogs::Kind::SelectFolder)[0].text, QStringLiteral("p"));
}

}  // namespace
