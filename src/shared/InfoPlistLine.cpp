#include "shared/InfoPlistLine.h"

#include <algorithm>

#include "platform/system/TextEncoding.h"

namespace Globals {

namespace {

const QByteArray kOpenTag = QByteArrayLiteral("<string>");

// Each UTF-16 unit of a text takes at most three bytes in the line (a character of four bytes gives two units,
// a byte that is no UTF-8 one), and a closing tag nine characters, none of which needs more than three bytes.
constexpr qsizetype kBytesPerUnit = 3;
constexpr qsizetype kLongestCloseTagBytes = 9 * 3;

}  // namespace

IdentifierLine::IdentifierLine(const QString& identifier)
    : identifier_(identifier),
      holdsIdentifier_(platform::PieceSearch::Exact(identifier.toUtf8())),
      elementStart_(platform::PieceSearch::IgnoringCase(kOpenTag)),
      elementBytes_(kBytesPerUnit * identifier.size() + kLongestCloseTagBytes) {}

void IdentifierLine::Take(QByteArrayView piece) {
  holdsIdentifier_.Feed(piece);
  if (!elementStart_.Found()) {
    const qsizetype start = elementStart_.Feed(piece);
    if (start < 0) return;
    piece = piece.sliced(start);
  }
  element_.append(piece.first(std::min(piece.size(), elementBytes_ - element_.size())));
}

bool IdentifierLine::Passes() const {
  // An empty identifier names no application, though every line holds it and a line without an element gives
  // an empty text.
  if (identifier_.isEmpty()) return false;
  if (!holdsIdentifier_.Found() || !elementStart_.Found()) return false;
  // Behind its tag the element reads as it does within the whole line: a byte-order mark stays a character.
  const QString text = platform::EncText{kOpenTag + element_, platform::TextEncoding::UTF8()}.ToString();
  // A longer element than the window holds is longer than the identifier, and so is the window's text then.
  return FirstStringElement(text).compare(identifier_, Qt::CaseInsensitive) == 0;
}

void IdentifierLine::Reset() {
  holdsIdentifier_.Reset();
  elementStart_.Reset();
  element_.clear();
}

QString FirstStringElement(const QString& line) {
  static const QString kOpen = QStringLiteral("<string>");
  static const QString kClose = QStringLiteral("</string>");
  const qsizetype open = line.indexOf(kOpen, 0, Qt::CaseInsensitive);
  if (open < 0) return {};
  const qsizetype start = open + kOpen.size();
  const qsizetype nextOpen = line.indexOf(kOpen, start, Qt::CaseInsensitive);
  QString value = line.mid(start, nextOpen < 0 ? -1 : nextOpen - start);
  const qsizetype close = value.indexOf(kClose, 0, Qt::CaseInsensitive);
  if (close >= 0) value.truncate(close);
  return value;
}

}  // namespace Globals
