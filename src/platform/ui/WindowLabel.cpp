#include "platform/ui/WindowLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <algorithm>

#include "platform/system/Scheduler.h"
#include "platform/ui/FittingFont.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// A single line too long for its frame ends in an ellipsis instead of being cut through a character. A label
// that fits its text draws it whole instead, at the largest size of its font that the frame holds.
class ElidingLabel : public QLabel {
 public:
  using QLabel::QLabel;

  QString Displayed() const {
    if (wordWrap()) return text();
    return fontMetrics().elidedText(FirstLine(), Qt::ElideRight, contentsRect().width());
  }

  // The font the window asked for; the label draws with it, or with a smaller size of it when it fits its text.
  const QFont& DesignFont() const { return design_; }
  void SetDesignFont(const QFont& font) {
    design_ = font;
    ApplyFont();
  }
  void SetFitsText(bool fits) {
    fits_ = fits;
    ApplyFont();
  }
  // After a change of the text or of the wrapping.
  void Refit() {
    if (fits_) ApplyFont();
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
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Refit();
  }

 private:
  QString FirstLine() const { return text().section(QLatin1Char('\n'), 0, 0); }

  void ApplyFont() {
    const QFont font = fits_ ? FittingFont(design_, [this](const QFont& f) { return Fits(QFontMetrics(f)); }) : design_;
    if (font != this->font()) setFont(font);
  }

  // As the label draws it: a single line by its advance and its height, fallback faces included; wrapped text
  // by the block the wrapping makes of its lines, where a line feed that ends the text starts no line.
  bool Fits(const QFontMetrics& metrics) const {
    const QRect frame = contentsRect();
    if (wordWrap()) {
      QString lines = text();
      while (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
      const QSize block = metrics.boundingRect(frame, static_cast<int>(alignment()) | Qt::TextWordWrap, lines).size();
      return block.width() <= frame.width() && block.height() <= frame.height();
    }
    const QString line = FirstLine();
    const int height = std::max(metrics.height(), metrics.size(Qt::TextSingleLine, line).height());
    return metrics.horizontalAdvance(line) <= frame.width() && height <= frame.height();
  }

  QFont design_;
  bool fits_ = false;
};

ElidingLabel* Native(const QPointer<QLabel>& label) { return static_cast<ElidingLabel*>(label.data()); }

}  // namespace

WindowLabel::WindowLabel(Window& window, int left, int top, int width, int height)
    : label_((AssertMainThread("WindowLabel"), new ElidingLabel(window.Content()))) {
  label_->setGeometry(left, top, width, height);
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::NoTextInteraction);
  // A press on a label belongs to the window behind it.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  Native(label_)->SetDesignFont(QApplication::font());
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
  return Native(label_)->Displayed();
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
  Native(label_)->Refit();
}

void WindowLabel::SetFontSize(double points) {
  AssertMainThread("WindowLabel::SetFontSize");
  QFont font = Native(label_)->DesignFont();
  font.setPixelSize(std::max(1, qRound(points)));
  Native(label_)->SetDesignFont(font);
}

void WindowLabel::SetItalic(bool italic) {
  AssertMainThread("WindowLabel::SetItalic");
  QFont font = Native(label_)->DesignFont();
  font.setItalic(italic);
  Native(label_)->SetDesignFont(font);
}

void WindowLabel::SetBold(bool bold) {
  AssertMainThread("WindowLabel::SetBold");
  QFont font = Native(label_)->DesignFont();
  font.setBold(bold);
  Native(label_)->SetDesignFont(font);
}

void WindowLabel::SetMultiline(bool multiline) {
  AssertMainThread("WindowLabel::SetMultiline");
  label_->setWordWrap(multiline);
  Native(label_)->Refit();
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

void WindowLabel::SetFitsFixedText(bool fits) {
  AssertMainThread("WindowLabel::SetFitsFixedText");
  Native(label_)->SetFitsText(fits);
}

void WindowLabel::SetTextColor(const QColor& color) {
  AssertMainThread("WindowLabel::SetTextColor");
  QPalette palette = label_->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  label_->setPalette(palette);
}

}  // namespace platform
