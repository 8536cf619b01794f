#include "platform/ui/WindowLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <algorithm>

#include "platform/ui/Window.h"

namespace platform {

WindowLabel::WindowLabel(Window& window, int left, int top, int width, int height)
    : label_(new QLabel(window.Content())) {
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

QString WindowLabel::Text() const { return label_->text(); }
void WindowLabel::SetText(const QString& text) { label_->setText(text); }

void WindowLabel::SetFontSize(double points) {
  QFont font = label_->font();
  font.setPixelSize(std::max(1, qRound(points)));
  label_->setFont(font);
}

void WindowLabel::SetItalic(bool italic) {
  QFont font = label_->font();
  font.setItalic(italic);
  label_->setFont(font);
}

void WindowLabel::SetBold(bool bold) {
  QFont font = label_->font();
  font.setBold(bold);
  label_->setFont(font);
}

void WindowLabel::SetMultiline(bool multiline) { label_->setWordWrap(multiline); }

void WindowLabel::SetAlignment(Align align) {
  const Qt::Alignment horizontal = align == Align::Center  ? Qt::AlignHCenter
                                   : align == Align::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft;
  label_->setAlignment(horizontal | Qt::AlignTop);
}

void WindowLabel::SetEnabled(bool enabled) { label_->setEnabled(enabled); }
bool WindowLabel::Enabled() const { return label_->isEnabled(); }

void WindowLabel::SetTextColor(const QColor& color) {
  QPalette palette = label_->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, color);
  palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
  label_->setPalette(palette);
}

}  // namespace platform
