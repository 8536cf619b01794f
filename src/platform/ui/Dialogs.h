#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/system/FolderItem.h"

class QWidget;

namespace platform {

// A message dialog with up to three buttons. The action button is always shown.
struct MessageDialogSpec {
  bool cautionIcon = true;
  bool alternateVisible = false;
  bool cancelVisible = false;
  QString alternateCaption;
  QString cancelCaption;
  QString actionCaption;
  QString message;
  QString explanation;
};

enum class DialogButton { None, Alternate, Cancel, Action };

// Every dialog of the system goes through one service, so tests can answer them by script.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // Modal within parent when one is given, else application-modal. None when it ended without a button.
  virtual DialogButton ShowMessageDialog(QWidget* parent, const MessageDialogSpec& spec) = 0;
  virtual void MessageBox(const QString& text) = 0;
  virtual std::optional<FolderItem> SelectFolder(QWidget* parent, const QString& prompt,
                                                 const std::optional<FolderItem>& initial) = 0;
  virtual void Beep() = 0;
};

// The service in use: the Qt one unless a test installed another. When any of its dialogs ends, the window that
// was active when it opened is active again, with the focus where it was.
DialogService& Dialogs();
void SetDialogService(std::unique_ptr<DialogService> service);
std::unique_ptr<DialogService> MakeQtDialogService();

// The plain message box from any thread: a worker hands it to the main thread and waits until it has been
// dismissed, so messages appear one at a time.
void MsgBox(const QString& text);

}  // namespace platform
