#include "platform/ui/CheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <exception>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {

CheckBox::CheckBox(Window& window, int left, int top, int width, int height)
    : design_(window.Width(), window.Height()) {
  AssertMainThread("CheckBox");
  box_ = new QCheckBox(window.Content());
  box_->setGeometry(left, top, width, height);
  box_->setFont(QApplication::font());
  // Every change of the state raises the action, whatever made it (mouse, keyboard, an assistive
  // technology's toggle, the program), so what hangs on the box always matches what it shows.
  QObject::connect(box_, &QCheckBox::toggled, box_, [this] {
    if (!handler_) return;
    try {
      handler_(this);
    } catch (const std::exception& error) {
      Application::ReportUnhandledError(QString::fromUtf8(error.what()));
    }
  });
  box_->show();
}

CheckBox::~CheckBox() { delete box_.data(); }

void CheckBox::OnAction(std::function<void(CheckBox*)> handler) {
  AssertMainThread("CheckBox::OnAction");
  handler_ = std::move(handler);
}

QCheckBox* CheckBox::NativeHandle() const {
  AssertMainThread("CheckBox::NativeHandle");
  return box_;
}

QString CheckBox::Caption() const {
  AssertMainThread("CheckBox::Caption");
  return box_->text();
}
void CheckBox::SetCaption(const QString& caption) {
  AssertMainThread("CheckBox::SetCaption");
  box_->setText(caption);
}
bool CheckBox::Value() const {
  AssertMainThread("CheckBox::Value");
  return box_->isChecked();
}

void CheckBox::SetValue(bool checked) {
  AssertMainThread("CheckBox::SetValue");
  box_->setChecked(checked);
}

void CheckBox::SetFontSize(double points) {
  AssertMainThread("CheckBox::SetFontSize");
  QFont font = box_->font();
  font.setPixelSize(std::max(1, qRound(points)));
  box_->setFont(font);
}

void CheckBox::SetVisible(bool visible) {
  AssertMainThread("CheckBox::SetVisible");
  box_->setVisible(visible);
}

bool CheckBox::Visible() const {
  AssertMainThread("CheckBox::Visible");
  return !box_->isHidden();
}

void CheckBox::LockEdges(LockedEdges edges) {
  AssertMainThread("CheckBox::LockEdges");
  platform::LockEdges(box_, design_, edges);
}

}  // namespace platform
