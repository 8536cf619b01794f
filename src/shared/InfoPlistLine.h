#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/system/PieceSearch.h"

namespace Globals {

// One line of an Info.plist tested for a bundle identifier as it is read, piece by piece, with the answer that
// the whole line gives: the line holds the identifier's bytes, and the text of its first "<string>" element
// (up to a further "<string>" or its first "</string>") equals the identifier without regard to case. A line
// of any length costs a bounded window: of the element only as many bytes are kept as a text of the
// identifier's length can take, with room to see where it ends. An empty identifier passes no line.
class IdentifierLine {
 public:
  explicit IdentifierLine(const QString& identifier);

  void Take(QByteArrayView piece);
  bool Passes() const;
  // Ready for the next line.
  void Reset();

 private:
  QString identifier_;
  platform::PieceSearch holdsIdentifier_;
  platform::PieceSearch elementStart_;
  QByteArray element_;  // the bytes after the first "<string>", up to elementBytes_
  qsizetype elementBytes_;
};

// The text after a line's first "<string>" up to a further one, then cut at its first "</string>"; "" when the
// line holds none. The tags are found without regard to case.
QString FirstStringElement(const QString& line);

}  // namespace Globals
