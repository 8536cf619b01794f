/*
 * Shows the caution dialog and turns a date into list text, both for callers across the program.
 * gCautionDlg fills a platform::MessageDialogSpec from the button count and captions, shows it
 * through the shared dialog service, and maps the pressed button to 0, 1 or 2.
 */
#include <QLocale>
#include <QTime>

#include "platform/ui/Dialogs.h"
#include "shared/Globals.h"

namespace Globals {

int gCautionDlg(QWidget* parent, bool beep, int buttons, const QString& alternateCaption, const QString& cancelCaption,
                const QString& actionCaption, const QString& message, const QString& explanation) {
  platform::DialogService& dialogs = platform::Dialogs();
  platform::MessageDialogSpec spec;
  if (beep) dialogs.Beep();
  spec.cautionIcon = true;
  // The count picks the buttons: 3 shows alternate, cancel and action; 2 shows cancel and action;
  // 1 or less shows the action button alone.
  if (buttons > 2) {
    spec.alternateVisible = true;
    spec.alternateCaption = alternateCaption;
  }
  if (buttons > 1) {
    spec.cancelVisible = true;
    spec.cancelCaption = cancelCaption;
  }
  spec.actionCaption = actionCaption;
  spec.message = message;
  spec.explanation = explanation;
  switch (dialogs.ShowMessageDialog(parent, spec)) {
    case platform::DialogButton::Alternate:
      return 0;
    case platform::DialogButton::Action:
      return 2;
    case platform::DialogButton::Cancel:
    case platform::DialogButton::None:
      break;
  }
  // Cancel and None both end here as 1.
  return 1;
}

QString gDateTime(const QDateTime& date) {
  // A list row always shows some date text, also for an item whose date could not be read.
  if (!date.isValid()) return QStringLiteral("-");
  const QTime time = date.time();
  // Each field is padded to two digits, so 9:05:03 gives " 09:05:03" after the short locale date.
  return QLocale::system().toString(date.date(), QLocale::ShortFormat) +
         QString::asprintf(" %02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

}  // namespace Globals
