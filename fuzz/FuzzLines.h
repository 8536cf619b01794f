// Whole-text oracles for the readers that take a line piece by piece: the lines of a text as a text stream
// gives them, split here on their own, and a line cut into pieces of a size that the input chooses.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <vector>

namespace fuzzlines {

// The lines without their ends (LF, CR or CR LF); a text that ends with a line end has no empty last line.
inline std::vector<QByteArray> Lines(const QByteArray& text) {
  std::vector<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at] != '\n' && text[at] != '\r') continue;
    lines.push_back(text.mid(start, at - start));
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.mid(start));
  return lines;
}

// Gives take the line in pieces of pieceBytes (at least one byte each).
template <typename Take>
void InPieces(const QByteArray& line, qsizetype pieceBytes, Take take) {
  pieceBytes = std::max<qsizetype>(pieceBytes, 1);
  for (qsizetype at = 0; at < line.size(); at += pieceBytes) {
    take(QByteArrayView(line).sliced(at, std::min(pieceBytes, line.size() - at)));
  }
}

}  // namespace fuzzlines
