#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Finds a pattern in bytes that come piece by piece (a file read a chunk at a time, a line of any length),
// holding no more of them than one match can take, so that a match straddling two pieces is found all the same.
namespace platform {

class PieceSearch {
 public:
  // The pattern's bytes as they stand.
  static PieceSearch Exact(QByteArray pattern);
  // An ASCII text found without regard to case as QString's case-insensitive search finds it in the bytes read
  // the way DecodeName reads them: a character outside ASCII that folds to one of its letters counts too.
  static PieceSearch IgnoringCase(QByteArrayView asciiText);

  // Takes the next piece and answers where in it the first match ends; -1 while there is none, and for every
  // piece after the match.
  qsizetype Feed(QByteArrayView piece);
  bool Found() const { return found_; }
  // Forgets the pieces it was fed, for the next stream.
  void Reset() {
    carry_.clear();
    found_ = false;
  }

 private:
  PieceSearch(QByteArray pattern, bool ignoringCase, qsizetype longestMatch)
      : pattern_(std::move(pattern)), ignoringCase_(ignoringCase), longestMatch_(longestMatch) {}

  // The first match in the bytes that starts at or after from: its start, and its end in end; -1 for none.
  qsizetype Find(QByteArrayView bytes, qsizetype& end) const;
  qsizetype MatchAt(QByteArrayView bytes, qsizetype at) const;

  QByteArray pattern_;  // folded to lower case when ignoring case
  bool ignoringCase_;
  qsizetype longestMatch_;  // the most bytes one match can take
  QByteArray carry_;        // the last bytes fed, fewer than a match takes
  bool found_ = false;
};

}  // namespace platform
