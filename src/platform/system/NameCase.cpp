#include "platform/system/NameCase.h"

#include <algorithm>
#include <utility>

#include "platform/system/TextEncoding.h"

namespace platform {

bool SameNameIgnoringCase(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool NameContainsIgnoringCase(QStringView name, QStringView part) { return name.contains(part, Qt::CaseInsensitive); }

QString FoldedName(QString name) {
  // Qt's folding of a whole text turns every lone surrogate after its first cased letter into U+FFFD, where the
  // comparison keeps it; in a name such a surrogate is a byte that is no UTF-8, and two names must not become
  // one by it.
  if (QStringView(name).isValidUtf16()) return std::move(name).toCaseFolded();
  QString folded;
  folded.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar unit = name[i];
    if (unit.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      const char32_t code = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, name[++i]));
      folded += QChar(QChar::highSurrogate(code));
      folded += QChar(QChar::lowSurrogate(code));
    } else {
      folded += unit.isSurrogate() ? unit : unit.toCaseFolded();
    }
  }
  return folded;
}

QString FoldedPath(QByteArrayView bytes) {
  // Valid UTF-8, the common case, decodes to a text without a lone surrogate.
  if (ValidUtf8Prefix(bytes) == bytes.size()) return QString::fromUtf8(bytes).toCaseFolded();
  return FoldedName(DecodeName(bytes));
}

namespace {

int Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

unsigned char Utf8Lead(char32_t code) {
  if (code < 0x80) return static_cast<unsigned char>(code);
  if (code < 0x800) return static_cast<unsigned char>(0xC0 | (code >> 6));
  if (code < 0x10000) return static_cast<unsigned char>(0xE0 | (code >> 12));
  return static_cast<unsigned char>(0xF0 | (code >> 18));
}

// Every character that folds to another, as (folded, character), sorted; asked once. No character beyond the
// first supplementary plane has case.
const std::vector<std::pair<char32_t, char32_t>>& FoldedFrom() {
  static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
    std::vector<std::pair<char32_t, char32_t>> found;
    for (char32_t code = 0; code <= 0x1FFFF; ++code) {
      if (QChar::isSurrogate(code)) continue;
      const char32_t folded = QChar::toCaseFolded(code);
      if (folded != code) found.emplace_back(folded, code);
    }
    std::sort(found.begin(), found.end());
    return found;
  }();
  return pairs;
}

using FoldPairs = std::vector<std::pair<char32_t, char32_t>>;

// The other characters that fold to this one.
std::pair<FoldPairs::const_iterator, FoldPairs::const_iterator> FoldingTo(char32_t folded) {
  const FoldPairs& from = FoldedFrom();
  return std::equal_range(from.begin(), from.end(), std::pair<char32_t, char32_t>(folded, 0),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

NameMatcher::NameMatcher(const QString& name) {
  // As the case-insensitive comparison reads a text: a surrogate pair is one character, a lone surrogate is
  // itself. Folding keeps a character in its plane, so one that folds to a character of the Basic
  // Multilingual Plane takes at most three bytes, any other four.
  const QString folded = FoldedName(name);
  plainBytes_ = -1;
  for (qsizetype i = 0; i < folded.size(); ++i) {
    const QChar unit = folded[i];
    const bool pair = unit.isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(unit, folded[++i]) : unit.unicode();
    // A lone surrogate stands for a byte that DecodeName could not read; it is matched by decoding, never by
    // its bytes here.
    const bool lone = QChar::isSurrogate(code);
    const auto others = FoldingTo(code);
    if (folded_.empty()) {
      firstBytes_.set(lone ? (code & 0xFF) : Utf8Lead(code));
      for (auto it = others.first; it != others.second; ++it) firstBytes_.set(Utf8Lead(it->second));
    }
    characterAt_.resize(static_cast<std::size_t>(foldedUtf8_.size()), -1);
    characterAt_.push_back(static_cast<int>(folded_.size()));
    if (lone && plainBytes_ < 0) plainBytes_ = foldedUtf8_.size();
    foldedUtf8_ += lone ? QByteArray(3, '\xff') : QString::fromUcs4(&code, 1).toUtf8();
    folded_.push_back({code, lone ? 3 : Utf8Length(code), !lone && others.first == others.second});
    maxBytes_ += pair ? 4 : 3;
  }
  characterAt_.resize(static_cast<std::size_t>(foldedUtf8_.size()), -1);
  characterAt_.push_back(static_cast<int>(folded_.size()));
  if (plainBytes_ < 0) plainBytes_ = foldedUtf8_.size();
  minBytes_ = static_cast<qsizetype>(folded_.size());
  if (!folded_.empty() && folded_.front().caseless) firstExact_ = folded_.front().length;
}

bool NameMatcher::MatchesEach(QByteArrayView bytes) const {
  const char* wantedBytes = foldedUtf8_.constData();
  // The bytes that the name shares with the folded one, up to the start of the character they part in, are
  // those very characters: they need no decoding.
  const qsizetype shared = std::min(bytes.size(), plainBytes_);
  qsizetype at = 0;
  while (at < shared && bytes[at] == wantedBytes[at]) ++at;
  while (characterAt_[static_cast<std::size_t>(at)] < 0) --at;
  const auto characters = static_cast<qsizetype>(folded_.size());
  qsizetype matched = characterAt_[static_cast<std::size_t>(at)];
  qsizetype wantedAt = at;  // where the wanted character starts in the folded name's bytes
  while (at < bytes.size()) {
    if (matched == characters) return false;
    const Wanted& wanted = folded_[static_cast<std::size_t>(matched)];
    char32_t code = static_cast<unsigned char>(bytes[at]);
    if (code < 0x80) {
      if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
      ++at;
    } else if (!QChar::isSurrogate(wanted.code) && bytes.size() - at >= wanted.length &&
               std::equal(bytes.data() + at, bytes.data() + at + wanted.length, wantedBytes + wantedAt)) {
      code = wanted.code;
      at += wanted.length;
    } else if (wanted.caseless) {
      // Only the very character folds to it, and these bytes are not it.
      return false;
    } else {
      code = QChar::toCaseFolded(NextNameCodePoint(bytes, at));
    }
    if (code != wanted.code) return false;
    wantedAt += wanted.length;
    ++matched;
  }
  return matched == characters;
}

}  // namespace platform
