#include "platform/ui/WindowLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "platform/system/Scheduler.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// A single line too long for its frame ends in an ellipsis instead of being cut through a character.
class ElidingLabel : public QLabel {
 public:
  using QLabel::QLabel;

  QString Displayed() const {
    if (wordWrap()) return text();
    const QString line = text().section(QLatin1Char('\n'), 0, 0);
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (wordWrap()) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), Displayed(),
                          foregroundRole());
  }
};

}  // namespace

WindowLabel::WindowLabel(Window& window, int left, int top, int width, int height)
    : label_((AssertMainThread("WindowLabel"), new ElidingLabel(window.Content()))) {
  label_->setGeometry(left, top, width, height);
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  // A press on a label belongs to the window behind it.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setFont(QApplication::font());
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->show();
}

WindowLabel::~WindowLabel() { delete label_.data(); }

QLabel* WindowLabel::NativeHandle() const {
  AssertMainThread("WindowLabel::NativeHandle");
  return label_;
}

QString WindowLabel::DisplayedText() const {
  AssertMainThread("WindowLabel::DisplayedText");
  return static_cast<const ElidingLabel*>(label_.data())->Displayed();
}

QString WindowLabel::Text() const {
  AssertMainThread("WindowLabel::Text");
  return label_->text();
}
void WindowLabel::SetText(const QString& text) {
  AssertMainThread("WindowLabel::SetText");
  if (label_->text() == text) return;
  // A label without a name of its own is named by its text, and Qt tells assistive technology of the
  // change itself: a second notice would have a screen reader say each new status twice.
  label_->setText(text);
}

void WindowLabel::SetFontSize(double points) {
  AssertMainThread("WindowLabel::SetFontSize");
  QFont font = label_->font();
  font.setPixelSize(std::max(1, qRound(points)));
  label_->setFont(font);
}

void WindowLabel::SetItalic(bool italic) {
  AssertMainThread("WindowLabel::SetItalic");
  QFont font = label_->font();
  font.setItalic(italic);
  label_->setFont(font);
}

void WindowLabel::SetBold(bool bold) {
  AssertMainThread("WindowLabel::SetBold");
  QFont font = label_->font();
  font.setBold(bold);
  label_->setFont(font);
}

void WindowLabel::SetMultiline(bool multiline) {
  AssertMainThread("WindowLabel::SetMultiline");
  label_->setWordWrap(multiline);
}

void WindowLabel::SetAlignment(Align align) {
  AssertMainThread("WindowLabel::SetAlignment");
  const Qt::Alignment horizontal = align == Align::Center  ? Qt::AlignHCenter
                                   : align == Align::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft;
  label_->setAlignment(horizontal | Qt::AlignTop);
}

void WindowLabel::SetEnabled(bool enabled) {
  AssertMainThread("WindowLabel::SetEnabled");
  label_->setEnabled(enabled);
}
bool WindowLabel::Enabled() const {
  AssertMainThread("WindowLabel::Enabled");
  return label_->isEnabled();
}

void WindowLabel::SetTextColor(const QColor& color) {
  AssertMainThread("WindowLabel::SetTextColor");
  QPalette palette = label_->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  label_->setPalette(palette);
}

}  // namespace platform
