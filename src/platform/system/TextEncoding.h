#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace platform {

// Lossless conversion between file-name bytes and text: valid UTF-8 decodes as usual, every byte that is
// not part of valid UTF-8 becomes a lone surrogate U+DC80..U+DCFF and encodes back to the same byte, so a
// path that goes through a record or a list cell still names the same file. Both work on runs: a valid
// UTF-8 stretch is converted at once, and only the bytes that are not UTF-8 are handled one by one.
QString DecodeName(QByteArrayView bytes);
QByteArray EncodeName(const QString& text);

// How many bytes from the start form complete, valid UTF-8 (no overlong forms, no surrogates).
qsizetype ValidUtf8Prefix(QByteArrayView bytes);
// The code point of the name's bytes at `at` as DecodeName reads it (a byte that starts no valid UTF-8
// sequence is its lone surrogate), `at` moved past it; one character at a time, without making a text.
char32_t NextNameCodePoint(QByteArrayView bytes, qsizetype& at);

// A text encoding the system can name; a default-made one means "no encoding declared".
class TextEncoding {
 public:
  TextEncoding() = default;
  static TextEncoding UTF8();
  static TextEncoding UTF16();
  // Mac Japanese: CP932 plus the Mac's single-byte extras; never glibc's SHIFT_JIS.
  static TextEncoding MacJapanese();
  static TextEncoding EUCJP();
  static TextEncoding ISO2022JP();
  // The system's default encoding, UTF-8 here.
  static TextEncoding SystemDefault();

  bool IsNull() const { return id_ == Id::None; }
  // The IANA charset name ("UTF-8", "UTF-16", "Shift_JIS", "EUC-JP", "ISO-2022-JP"); "" for none.
  QByteArray InternetName() const;

  friend bool operator==(const TextEncoding& a, const TextEncoding& b) { return a.id_ == b.id_; }

 private:
  enum class Id { None, UTF8, UTF16, MacJapanese, EUCJP, ISO2022JP };
  explicit TextEncoding(Id id) : id_(id) {}
  friend class EncodingConverter;
  Id id_ = Id::None;
};

// Bytes with their declared encoding, as the preference-file readers hold the values they read.
struct EncText {
  QByteArray bytes;
  TextEncoding encoding;

  static EncText FromString(const QString& text) { return {text.toUtf8(), TextEncoding::UTF8()}; }
  // The text as Unicode: decoded in its declared encoding; bytes with none declared, or that do not
  // decode, are taken as file-name bytes (see DecodeName), so nothing is lost.
  QString ToString() const;
};

// The bytes converted from one encoding to another; none when the platform has no converter between them.
// Characters the target cannot hold are replaced ("?"), never dropped silently from the middle of a path;
// bytes that do not decode in the source become U+FFFD first. UTF-16 is read in the order its byte-order mark
// gives (big-endian without one) and written big-endian behind the mark FE FF.
std::optional<QByteArray> ConvertEncoding(const QByteArray& bytes, const TextEncoding& from, const TextEncoding& to);

// The Japanese encoding the bytes look like: a byte-order mark, an ISO-2022-JP designation, valid UTF-8, then
// EUC-JP or Mac Japanese by which of them the bytes fit and which reads as more plausible Japanese.
// A null encoding when no guess can be made (empty, plain ASCII, or bytes no candidate decodes).
TextEncoding GuessJapaneseEncoding(const QByteArray& bytes);

}  // namespace platform
