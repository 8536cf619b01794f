#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <bitset>
#include <vector>

// Names compare without regard to case for every letter, not only A-Z: by Unicode's simple case folding, which
// QString's case-insensitive comparison and QString::toCaseFolded share. Every test of a name against a
// catalogue name, the lookup of a child by name and the run's register of items take their case rule from here,
// so that what one finds the others agree on.
namespace platform {

bool SameNameIgnoringCase(QStringView a, QStringView b);
bool NameContainsIgnoringCase(QStringView name, QStringView part);
// The form in which names equal without regard to case are one text.
QString FoldedName(QString name);
// The same for a name's or a path's bytes, read as DecodeName reads them.
QString FoldedPath(QByteArrayView bytes);

// One name tested against the names a folder holds, as bytes read the way DecodeName reads them: the same
// answer as SameNameIgnoringCase on the decoded text, character by character, without making a text.
class NameMatcher {
 public:
  explicit NameMatcher(const QString& name);

  bool Matches(QByteArrayView bytes) const {
    // Most names of a folder end here, with no call: of a length that no name folding to this one has, or
    // beginning otherwise than any character that folds to its first one.
    if (bytes.size() < minBytes_ || bytes.size() > maxBytes_) return false;
    if (bytes.isEmpty()) return true;
    if (!firstBytes_.test(static_cast<unsigned char>(bytes.front())) || bytes.size() < firstExact_) return false;
    for (qsizetype i = 1; i < firstExact_; ++i) {
      if (bytes[i] != foldedUtf8_.constData()[i]) return false;
    }
    return MatchesEach(bytes);
  }

 private:
  bool MatchesEach(QByteArrayView bytes) const;

  struct Wanted {
    char32_t code;  // folded
    int length;     // of its UTF-8; three for a lone surrogate
    bool caseless;  // no other character folds to it
  };
  std::vector<Wanted> folded_;    // the name's characters
  QByteArray foldedUtf8_;         // all of them in UTF-8
  std::vector<int> characterAt_;  // for each byte of it where a character starts, that character's place
  qsizetype plainBytes_ = 0;      // the bytes of foldedUtf8_ before its first lone surrogate
  qsizetype minBytes_ = 0;        // one byte a character
  qsizetype maxBytes_ = 0;        // the most bytes a name that folds to the same can take
  std::bitset<256> firstBytes_;   // the bytes that a character folding to the first one begins with
  qsizetype firstExact_ = 0;      // the first character's bytes when no other character folds to it
};

}  // namespace platform
