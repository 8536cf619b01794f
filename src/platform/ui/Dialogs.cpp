#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// The button text when a caller gives the action button none: it must stay visible and pressable.
const QString kDefaultActionCaption = QStringLiteral("OK");

// A message box that, without a cancel button, ends with no button on Escape or on closing the window.
// QMessageBox would otherwise count either as a press of its only button, and a confirmation must never
// be taken as given because the window went away.
class CautionBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool hasCancel = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (hasCancel) {
      QMessageBox::closeEvent(event);
    } else {
      QDialog::closeEvent(event);
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (!hasCancel && event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
};

// Window-modal within a parent, else application-modal. The box lives on the heap and is watched, so a
// parent destroyed while it is shown takes the box with it instead of a second delete.
template <typename Dialog>
bool ExecModal(Dialog* dialog, QWidget* parent) {
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  QPointer<Dialog> guard(dialog);
  dialog->exec();
  return !guard.isNull();
}

class QtDialogs : public DialogService {
 public:
  DialogButton ShowMessageDialog(QWidget* parent, const MessageDialogSpec& spec) override {
    AssertMainThread("ShowMessageDialog");
    auto* box = new CautionBox(parent);
    box->setIcon(spec.cautionIcon ? QMessageBox::Warning : QMessageBox::NoIcon);
    box->setText(spec.message);
    box->setInformativeText(spec.explanation);
    QAbstractButton* alternate =
        spec.alternateVisible ? box->addButton(spec.alternateCaption, QMessageBox::DestructiveRole) : nullptr;
    QAbstractButton* cancel =
        spec.cancelVisible ? box->addButton(spec.cancelCaption, QMessageBox::RejectRole) : nullptr;
    QPushButton* action = box->addButton(spec.actionCaption.isEmpty() ? kDefaultActionCaption : spec.actionCaption,
                                         QMessageBox::AcceptRole);
    box->setDefaultButton(action);
    if (cancel) box->setEscapeButton(cancel);
    box->hasCancel = cancel != nullptr;
    if (!ExecModal(box, parent)) return DialogButton::None;
    QAbstractButton* clicked = box->clickedButton();
    delete box;
    if (clicked == nullptr) return DialogButton::None;
    if (clicked == alternate) return DialogButton::Alternate;
    if (clicked == cancel) return DialogButton::Cancel;
    if (clicked == action) return DialogButton::Action;
    return DialogButton::None;
  }

  void MessageBox(const QString& text) override {
    AssertMainThread("MessageBox");
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    if (ExecModal(box, nullptr)) delete box;
  }

  std::optional<FolderItem> SelectFolder(QWidget* parent, const QString& prompt,
                                         const std::optional<FolderItem>& initial) override {
    AssertMainThread("SelectFolder");
    auto* dialog = new QFileDialog(parent, prompt);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (initial) dialog->setDirectory(initial->NativePath());
    if (!ExecModal(dialog, parent)) return std::nullopt;
    const bool accepted = dialog->result() == QDialog::Accepted;
    const QString chosen = dialog->selectedFiles().value(0);
    delete dialog;
    if (!accepted || chosen.isEmpty()) return std::nullopt;
    return FolderItem::FromNativePath(chosen);
  }

  void Beep() override {
    AssertMainThread("Beep");
    QApplication::beep();
  }
};

std::unique_ptr<DialogService>& Current() {
  static std::unique_ptr<DialogService> service = MakeQtDialogService();
  return service;
}

}  // namespace

DialogService& Dialogs() { return *Current(); }
void SetDialogService(std::unique_ptr<DialogService> service) { Current() = std::move(service); }
std::unique_ptr<DialogService> MakeQtDialogService() { return std::make_unique<QtDialogs>(); }

void MsgBox(const QString& text) {
  const bool fromWorker = !IsMainThread();
  // The service is looked up on the main thread, where a test may have replaced it.
  RunOnMainAndWait([&text, fromWorker] {
    // The quit waits for the workers; a worker's message then would hold it until someone answered.
    const Application* app = Application::Instance();
    if (fromWorker && app != nullptr && app->IsQuitting()) {
      qWarning("%s", qPrintable(text));
      return;
    }
    Dialogs().MessageBox(text);
  });
}

namespace {
// A worker's error is shown as a message, whichever dialog service is current then.
const bool gPresenterInstalled = [] {
  SetThreadErrorPresenter(&MsgBox);
  return true;
}();
}  // namespace

}  // namespace platform
