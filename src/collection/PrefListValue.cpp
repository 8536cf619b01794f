/*
 * Reads one string value from a property list's XML text, line by line, and makes its character
 * data plain. ValueAfterKey feeds each line's pieces to a streaming search for the key, then takes
 * the next line's string element. DecodeXmlText replaces entity and character references, with
 * Reference naming the character and NumericReference reading the digits.
 */
#include "collection/PrefListValue.h"

#include <QString>
#include <optional>

#include "platform/system/PieceSearch.h"
#include "platform/system/Scheduler.h"

namespace PrefListValue {

namespace {

// "<string>abc" with no close tag gives "abc"; a line without "<string>" gives "".
QByteArray StringElementOf(const QByteArray& line) {
  static const QByteArray kOpen = QByteArrayLiteral("<string>");
  static const QByteArray kClose = QByteArrayLiteral("</string>");
  const qsizetype open = line.indexOf(kOpen);
  if (open < 0) return {};
  const qsizetype start = open + kOpen.size();
  const qsizetype close = line.indexOf(kClose, start);
  return close < 0 ? line.mid(start) : line.mid(start, close - start);
}

// Digits after "&#": a leading x or X switches to hexadecimal. Eight digits at most keep the value
// within 32 bits, so it cannot wrap. "x1F600" gives 0x1F600; "x110000", "0" and surrogates give
// none.
std::optional<char32_t> NumericReference(QByteArrayView digits) {
  int base = 10;
  if (!digits.isEmpty() && (digits.front() == 'x' || digits.front() == 'X')) {
    base = 16;
    digits = digits.sliced(1);
  }
  if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
  char32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value == 0 || value > 0x10FFFF || surrogate) return std::nullopt;
  return value;
}

// name is the text between '&' and ';'. The five named entities match case exactly, and a "#" form
// is encoded as UTF-8, so "#x41" gives "A".
std::optional<QByteArray> Reference(QByteArrayView name) {
  if (name == "amp") return QByteArrayLiteral("&");
  if (name == "lt") return QByteArrayLiteral("<");
  if (name == "gt") return QByteArrayLiteral(">");
  if (name == "quot") return QByteArrayLiteral("\"");
  if (name == "apos") return QByteArrayLiteral("'");
  if (name.startsWith('#')) {
    if (const auto code = NumericReference(name.sliced(1))) return QString::fromUcs4(&*code, 1).toUtf8();
  }
  return std::nullopt;
}

}  // namespace

QByteArray ValueAfterKey(platform::TextInputStream& lines, const QByteArray& key) {
  auto holdsKey = platform::PieceSearch::IgnoringCase(key);
  while (!lines.EndOfFile()) {
    // The key's line may be of any length: it is searched as it is read, never held.
    holdsKey.Reset();
    lines.ReadLinePieces([&](QByteArrayView piece) {
      holdsKey.Feed(piece);
      return true;
    });
    if (holdsKey.Found()) {
      // A key on the last line leaves no value line to read.
      if (lines.EndOfFile()) return {};
      const auto value = lines.ReadLine(kMaxLineBytes);
      return value ? StringElementOf(value->bytes) : QByteArray();
    }
    platform::Yield();
  }
  return {};
}

QByteArray DecodeXmlText(const QByteArray& text) {
  QByteArray plain;
  plain.reserve(text.size());
  // at is the first byte not yet copied; each '&' becomes either its character or a literal '&',
  // and scanning resumes after what was consumed.
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype amp = text.indexOf('&', at);
    if (amp < 0) break;
    plain += QByteArrayView(text).sliced(at, amp - at);
    // No reference is longer than "#x10FFFF", so the search for its end stays short on any text.
    const QByteArrayView rest = QByteArrayView(text).sliced(amp + 1, std::min<qsizetype>(10, text.size() - amp - 1));
    const qsizetype semicolon = rest.indexOf(';');
    const auto character = semicolon < 0 ? std::nullopt : Reference(rest.first(semicolon));
    if (character) {
      plain += *character;
      at = amp + 1 + semicolon + 1;
    } else {
      plain += '&';
      // An unknown or unterminated reference keeps its '&', and scanning resumes right after it,
      // so "&&amp;" gives "&&".
      at = amp + 1;
    }
  }
  plain += QByteArrayView(text).sliced(at);
  return plain;
}

}  // namespace PrefListValue
