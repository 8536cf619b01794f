#include "platform/system/PieceSearch.h"

#include <QChar>
#include <algorithm>

#include "platform/system/FolderItem.h"
#include "platform/system/TextEncoding.h"

namespace platform {

PieceSearch PieceSearch::Exact(QByteArray pattern) {
  const qsizetype longest = pattern.size();
  return PieceSearch(std::move(pattern), false, longest);
}

PieceSearch PieceSearch::IgnoringCase(QByteArrayView asciiText) {
  QByteArray folded(asciiText.size(), Qt::Uninitialized);
  std::transform(asciiText.begin(), asciiText.end(), folded.begin(), AsciiLower);
  // A character that folds to an ASCII one lies in the Basic Multilingual Plane: three bytes at most.
  return PieceSearch(folded, true, 3 * folded.size());
}

qsizetype PieceSearch::MatchAt(QByteArrayView bytes, qsizetype at) const {
  for (const char wanted : pattern_) {
    if (at >= bytes.size()) return -1;
    const char c = bytes[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (AsciiLower(c) != wanted) return -1;
      ++at;
    } else if (QChar::toCaseFolded(NextNameCodePoint(bytes, at)) != static_cast<char32_t>(wanted)) {
      return -1;
    }
  }
  return at;
}

qsizetype PieceSearch::Find(QByteArrayView bytes, qsizetype& end) const {
  if (!ignoringCase_) {
    const qsizetype start = bytes.indexOf(pattern_);
    end = start < 0 ? -1 : start + pattern_.size();
    return start;
  }
  if (pattern_.isEmpty()) {
    end = 0;
    return 0;
  }
  const char first = pattern_.front();
  for (qsizetype at = 0; at < bytes.size(); ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    // Only the letter itself, in either case, or a character outside ASCII can begin a match.
    if (c < 0x80 ? AsciiLower(static_cast<char>(c)) != first : c < 0xC2) continue;
    end = MatchAt(bytes, at);
    if (end >= 0) return at;
  }
  end = -1;
  return -1;
}

qsizetype PieceSearch::Feed(QByteArrayView piece) {
  if (found_) return -1;
  qsizetype end = -1;
  if (!carry_.isEmpty()) {
    // A match that begins in the bytes carried over ends within the first bytes of this piece.
    QByteArray straddle = carry_;
    straddle.append(piece.first(std::min(piece.size(), longestMatch_ - 1)));
    const qsizetype start = Find(straddle, end);
    if (start >= 0 && start < carry_.size()) {
      found_ = true;
      return end - carry_.size();
    }
  }
  if (Find(piece, end) >= 0) {
    found_ = true;
    return end;
  }
  const qsizetype keep = std::max<qsizetype>(longestMatch_ - 1, 0);
  if (piece.size() >= keep) {
    carry_ = piece.last(keep).toByteArray();
  } else {
    carry_.append(piece);
    carry_ = carry_.right(keep);
  }
  return -1;
}

}  // namespace platform
