#include "platform/ui/CheckBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <exception>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"
#include "platform/ui/FittingFont.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// A check box's caption is set once by the program and never changes, so it is drawn whole: at the largest
// pixel size not above the one asked for at which it fits beside the box, on one line.
class CaptionBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

  const QFont& DesignFont() const { return design_; }
  void SetDesignFont(const QFont& font) {
    design_ = font;
    Fit();
  }
  void Fit() {
    const QFont font = FittingFont(design_, [this](const QFont& f) { return Fits(f); });
    if (font != this->font()) setFont(font);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QCheckBox::resizeEvent(event);
    Fit();
  }

 private:
  // The room the style leaves the caption beside the indicator, against the caption's one line.
  bool Fits(const QFont& font) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.fontMetrics = QFontMetrics(font);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QSize need = option.fontMetrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, text());
    return need.width() <= room.width() && need.height() <= room.height();
  }

  QFont design_;
};

CaptionBox* Native(const QPointer<QCheckBox>& box) { return static_cast<CaptionBox*>(box.data()); }

}  // namespace

CheckBox::CheckBox(Window& window, int left, int top, int width, int height)
    : design_(window.Width(), window.Height()) {
  AssertMainThread("CheckBox");
  box_ = new CaptionBox(window.Content());
  box_->setGeometry(left, top, width, height);
  Native(box_)->SetDesignFont(QApplication::font());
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
  Native(box_)->Fit();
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
  QFont font = Native(box_)->DesignFont();
  font.setPixelSize(std::max(1, qRound(points)));
  Native(box_)->SetDesignFont(font);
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
