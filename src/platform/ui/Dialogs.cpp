#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/FocusReturn.h"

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

const char* const kAlertProperty = "tavonAlert";

// The room a desktop's frame and a message box's own margins and button row take beyond its text.
constexpr int kFrameAllowance = 48;
constexpr int kBoxChrome = 120;
constexpr int kWidestText = 560;

QRect AvailableScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// Whether a plain message box shows the whole text on the screen: Qt keeps its width to half the screen at most
// and lets its height grow with the text.
bool FitsScreen(const QString& text, const QRect& available) {
  const int width = std::min(available.width() / 2, 500);
  const QFontMetrics metrics(QApplication::font("QMessageBox"));
  const int height = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
  return height + kBoxChrome + kFrameAllowance <= available.height();
}

// A message taller than the screen: its text scrolls in a box that fits the screen, with its button always in
// view. Assistive technology is told it is an alert, as a plain message box is, so a screen reader reads the
// whole text as it opens.
class ScrollingMessageBox : public QDialog {
 public:
  explicit ScrollingMessageBox(const QString& text) {
    setProperty(kAlertProperty, true);
    const QRect available = AvailableScreen();
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* area = new QScrollArea;
    area->setWidget(label);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area);
    layout->addWidget(buttons);

    const int textWidth = std::min(kWidestText, available.width() - 2 * kFrameAllowance);
    const int scrollBar = area->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout->contentsMargins();
    const int chrome = margins.top() + margins.bottom() + layout->spacing() + buttons->sizeHint().height();
    const int roomForText = available.height() - kFrameAllowance - chrome;
    area->setMinimumWidth(textWidth + scrollBar);
    area->setMinimumHeight(std::min(label->heightForWidth(textWidth), roomForText));
    setMaximumSize(available.width(), available.height() - kFrameAllowance);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
  }
};

QAccessibleInterface* AlertFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr || !widget->isWindow() || !widget->property(kAlertProperty).toBool()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::AlertMessage);
}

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
    if (FitsScreen(text, AvailableScreen())) {
      auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
      if (ExecModal(box, nullptr)) delete box;
      return;
    }
    static const bool factoryInstalled = [] {
      QAccessible::installFactory(&AlertFactory);
      return true;
    }();
    (void)factoryInstalled;
    auto* box = new ScrollingMessageBox(text);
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

// Every dialog, whichever service shows it, gives the keyboard back to where it was when it ends.
class FocusReturningDialogs : public DialogService {
 public:
  DialogButton ShowMessageDialog(QWidget* parent, const MessageDialogSpec& spec) override {
    const FocusReturn back(parent);
    return Current()->ShowMessageDialog(parent, spec);
  }
  void MessageBox(const QString& text) override {
    const FocusReturn back(nullptr);
    Current()->MessageBox(text);
  }
  std::optional<FolderItem> SelectFolder(QWidget* parent, const QString& prompt,
                                         const std::optional<FolderItem>& initial) override {
    const FocusReturn back(parent);
    return Current()->SelectFolder(parent, prompt, initial);
  }
  void Beep() override { Current()->Beep(); }
};

}  // namespace

DialogService& Dialogs() {
  static FocusReturningDialogs service;
  return service;
}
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
