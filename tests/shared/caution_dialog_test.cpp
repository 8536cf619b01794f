/*
 * Exercises Globals::gCautionDlg, the caution dialog, and Globals::gDateTime, the date formatting.
 * Most dialog cases run against the scripted dialog service, which records a beep and a message
 * dialog as events and answers with a queued button. One case drives a real QMessageBox through a
 * polling timer. The date cases check the short system date followed by the 24-hour time, and the
 * fallback for an invalid time.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"

using platform::DialogButton;
using Kind = platform::ScriptedDialogs::Kind;

namespace {

const QString kAlternate = QStringLiteral("別の");
const QString kCancel = QStringLiteral("キャンセル");
const QString kAction = QStringLiteral("接続する");

// One row of the table: the button count passed in, the queued answer, which optional buttons the
// spec must show, and the return code expected (0 alternate, 1 cancel or no button, 2 action).
struct CautionCase {
  int buttons;
  DialogButton pressed;
  bool alternateShown;
  bool cancelShown;
  int expected;
};

// Lets gtest name a failing parameter by its count and answer instead of dumping its bytes.
void PrintTo(const CautionCase& c, std::ostream* out) {
  *out << c.buttons << " buttons, answer " << static_cast<int>(c.pressed);
}

class CautionDialog : public ::testing::TestWithParam<CautionCase> {};

TEST_P(CautionDialog, ShowsTheButtonsForItsCountAndAnswersTheirCode) {
  const CautionCase& c = GetParam();
  platform::ScopedScriptedDialogs dialogs;
  QWidget window;
  // The answer must be queued before the call, because gCautionDlg takes it while the dialog is
  // shown.
  dialogs->QueueAnswer(c.pressed);

  EXPECT_EQ(Globals::gCautionDlg(&window, true, c.buttons, kAlternate, kCancel, kAction, QStringLiteral("message"),
                                 QStringLiteral("explanation")),
            c.expected);

  const auto& events = dialogs->Events();
  // Exactly two events are expected when the beep flag is true: the beep first, then the dialog.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, Kind::Beep);  // before the dialog shows
  ASSERT_EQ(events[1].kind, Kind::MessageDialog);
  EXPECT_EQ(events[1].parent, &window);
  const platform::MessageDialogSpec& spec = events[1].spec;
  EXPECT_TRUE(spec.cautionIcon);
  EXPECT_EQ(spec.alternateVisible, c.alternateShown);
  EXPECT_EQ(spec.cancelVisible, c.cancelShown);
  // A hidden button carries an empty caption even though kAlternate or kCancel was passed in.
  EXPECT_EQ(spec.alternateCaption, c.alternateShown ? kAlternate : QString());
  EXPECT_EQ(spec.cancelCaption, c.cancelShown ? kCancel : QString());
  EXPECT_EQ(spec.actionCaption, kAction);
  EXPECT_EQ(spec.message, QStringLiteral("message"));
  EXPECT_EQ(spec.explanation, QStringLiteral("explanation"));
}

// A button that a dialog does not show cannot end it: such a script answer ends it without a button.
INSTANTIATE_TEST_SUITE_P(
    Buttons, CautionDialog,
    ::testing::Values(
        CautionCase{0, DialogButton::Action, false, false, 2}, CautionCase{0, DialogButton::Cancel, false, false, 1},
        CautionCase{1, DialogButton::Action, false, false, 2}, CautionCase{1, DialogButton::None, false, false, 1},
        CautionCase{2, DialogButton::Cancel, false, true, 1}, CautionCase{2, DialogButton::Action, false, true, 2},
        CautionCase{2, DialogButton::Alternate, false, true, 1}, CautionCase{2, DialogButton::None, false, true, 1},
        CautionCase{3, DialogButton::Alternate, true, true, 0}, CautionCase{3, DialogButton::Cancel, true, true, 1},
        CautionCase{3, DialogButton::Action, true, true, 2}, CautionCase{3, DialogButton::None, true, true, 1},
        CautionCase{7, DialogButton::Alternate, true, true, 0}));

TEST(CautionDialogCall, WithoutBeepOrParentShowsOnItsOwnSilently) {
  platform::ScopedScriptedDialogs dialogs;
  dialogs->QueueAnswer(DialogButton::Action);
  // With no beep and no parent, count 2 with Action still returns 2.
  EXPECT_EQ(Globals::gCautionDlg(nullptr, false, 2, QString(), kCancel, QString(), QString(), QString()), 2);
  EXPECT_EQ(dialogs->BeepCount(), 0);
  const auto shown = dialogs->EventsOf(Kind::MessageDialog);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].parent, nullptr);
  EXPECT_TRUE(shown[0].spec.actionCaption.isEmpty());  // reaches the service unchanged
}

// Acts on the first message box that shows, from inside its own event loop; a box that never shows fails
// the test instead of hanging it.
void WhenBoxShown(std::function<void(QMessageBox*)> act) {
  // The timer is heap-allocated and frees itself with deleteLater once it fires for good; the
  // clock is shared so every copy of the lambda measures from the same start.
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, clock] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // While no modal box is active and the hang limit has not passed, the check tries again in 5
    // ms.
    if (!box && clock->elapsed() < testing_support::kHangLimitMs) return;
    timer->stop();
    timer->deleteLater();
    if (box) {
      act(box);
    } else {
      ADD_FAILURE() << "no dialog was shown";
    }
  });
  timer->start(5);
}

// The main window's confirmations pass no action caption: on the real dialog the button is still there.
TEST(CautionDialogCall, RealDialogWithEmptyActionCaptionStillConfirms) {
  QWidget window;
  window.show();
  // Each pass arms a fresh watcher before the modal call blocks in its own event loop.
  for (const bool confirm : {true, false}) {
    WhenBoxShown([confirm, &window](QMessageBox* box) {
      EXPECT_EQ(box->parentWidget(), &window);
      EXPECT_EQ(box->buttons().size(), 2);
      for (QAbstractButton* button : box->buttons()) {
        // When confirming, this clicks the first button that is not Cancel; when declining, it
        // clicks Cancel. If no button matches, the box is rejected instead.
        if ((button->text() == kCancel) != confirm) return button->click();
      }
      box->reject();
    });
    EXPECT_EQ(Globals::gCautionDlg(&window, true, 2, QString(), kCancel, QString(),
                                   QStringLiteral("本当にクリアしますか？"), QString()),
              confirm ? 2 : 1);
  }
}

QString Time(int h, int m, int s) {
  // Cuts off the locale's short date by its length, so only the blank and the time remain whatever
  // the system locale is.
  return Globals::gDateTime(QDateTime(QDate(2021, 3, 5), QTime(h, m, s)))
      .mid(QLocale::system().toString(QDate(2021, 3, 5), QLocale::ShortFormat).size());
}

TEST(DateTime, IsTheShortSystemDateABlankAndTheTwentyFourHourTime) {
  const QString date = QLocale::system().toString(QDate(2021, 3, 5), QLocale::ShortFormat);
  EXPECT_EQ(Globals::gDateTime(QDateTime(QDate(2021, 3, 5), QTime(9, 4, 7))), date + QStringLiteral(" 09:04:07"));
  EXPECT_EQ(Time(0, 0, 0), QStringLiteral(" 00:00:00"));
  EXPECT_EQ(Time(23, 59, 59), QStringLiteral(" 23:59:59"));
  EXPECT_EQ(Time(12, 30, 0), QStringLiteral(" 12:30:00"));
}

TEST(DateTime, IsNeverEmpty) {
  // An invalid QDateTime is shown as "-" rather than an empty string.
  EXPECT_EQ(Globals::gDateTime(QDateTime()), QStringLiteral("-"));
  EXPECT_FALSE(Globals::gDateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0))).isEmpty());
}

}  // namespace
