#include "platform/system/TextEncoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
// What an encoder writes for a character its target cannot hold: every target here has ASCII.
constexpr char32_t kEncodeReplacement = U'?';

struct Decoded {
  std::u32string text;
  bool clean = true;  // every byte belonged to a character of the encoding
};

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (Ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// The internal form between decoding and encoding is UTF-32LE, spelled out byte by byte so the host's byte
// order never matters.
void AppendUtf32Le(const char* data, size_t size, std::u32string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  for (size_t i = 0; i + 3 < size; i += 4) {
    out.push_back(static_cast<char32_t>(p[i]) | static_cast<char32_t>(p[i + 1]) << 8 |
                  static_cast<char32_t>(p[i + 2]) << 16 | static_cast<char32_t>(p[i + 3]) << 24);
  }
}

std::string ToUtf32Le(char32_t c) {
  return {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
          static_cast<char>((c >> 24) & 0xFF)};
}

using SkipFn = size_t (*)(const unsigned char* data, size_t left);

size_t SkipOneByte(const unsigned char*, size_t) { return 1; }

// Decodes one stretch of bytes. A byte sequence that does not decode (or ends the input unfinished) becomes
// one replacement character and is skipped by `skip`, so every pass consumes input and the loop ends.
bool IconvDecode(Iconv& cd, const char* data, size_t size, SkipFn skip, std::u32string& out) {
  bool clean = true;
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  std::array<char, 4096> buffer;
  while (inLeft > 0) {
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t result = iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    AppendUtf32Le(buffer.data(), static_cast<size_t>(outPtr - buffer.data()), out);
    if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
    clean = false;
    out.push_back(kReplacementCharacter);
    size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
    if (n == 0 || n > inLeft) n = 1;
    in += n;
    inLeft -= n;
  }
  return clean;
}

std::optional<Decoded> DecodeWithIconv(const QByteArray& bytes, const char* from) {
  Iconv cd("UTF-32LE", from);
  if (!cd.Ok()) return std::nullopt;
  Decoded result;
  result.clean = IconvDecode(cd, bytes.constData(), static_cast<size_t>(bytes.size()), SkipOneByte, result.text);
  return result;
}

// Mac Japanese ---------------------------------------------------------------------------------------------

// The Mac's single bytes that CP932 leaves unassigned. None of them is a CP932 lead byte, so a byte at a
// character boundary is one of these or belongs to CP932. 0x80 reads as a backslash, which keeps 0x5C a
// backslash too: paths written on either side of the convention stay paths.
char32_t MacExtraCharacter(unsigned char b) {
  switch (b) {
    case 0x80:
      return U'\\';
    case 0xA0:
      return 0x00A0;
    case 0xFD:
      return 0x00A9;
    case 0xFE:
      return 0x2122;
    case 0xFF:
      return 0x2026;
    default:
      return 0;
  }
}

// Only for characters CP932 lacks: "…" has CP932's own two-byte form and "\" its 0x5C.
int MacExtraByte(char32_t c) {
  switch (c) {
    case 0x00A0:
      return 0xA0;
    case 0x00A9:
      return 0xFD;
    case 0x2122:
      return 0xFE;
    default:
      return -1;
  }
}

bool IsCP932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCP932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

size_t CP932CharLength(const unsigned char* data, size_t left) {
  return left >= 2 && IsCP932Lead(data[0]) && IsCP932Trail(data[1]) ? 2 : 1;
}

std::optional<Decoded> DecodeMacJapanese(const QByteArray& bytes) {
  Iconv cd("UTF-32LE", "CP932");
  if (!cd.Ok()) return std::nullopt;
  Decoded result;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<size_t>(bytes.size());
  size_t runStart = 0;
  size_t i = 0;
  while (i <= size) {
    const char32_t extra = i < size ? MacExtraCharacter(data[i]) : 0;
    if (i < size && extra == 0) {
      i += CP932CharLength(data + i, size - i);
      continue;
    }
    if (i > runStart) {
      cd.Reset();
      result.clean &= IconvDecode(cd, bytes.constData() + runStart, i - runStart, CP932CharLength, result.text);
    }
    if (i == size) break;
    result.text.push_back(extra);
    runStart = ++i;
  }
  return result;
}

// UTF-16 ---------------------------------------------------------------------------------------------------

// A byte-order mark decides the order and is not part of the text; without one the text is big-endian, the
// order the UTF-16 charset takes when unmarked.
Decoded DecodeUtf16(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const auto size = static_cast<size_t>(bytes.size());
  size_t i = 0;
  bool bigEndian = true;
  if (size >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
    bigEndian = p[0] == 0xFE;
    i = 2;
  }
  const auto unitAt = [&](size_t at) -> char32_t {
    return bigEndian ? static_cast<char32_t>(p[at] << 8 | p[at + 1]) : static_cast<char32_t>(p[at + 1] << 8 | p[at]);
  };
  Decoded result;
  while (i + 1 < size) {
    const char32_t unit = unitAt(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size) {
      const char32_t low = unitAt(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        result.text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      result.text.push_back(kReplacementCharacter);
      result.clean = false;
    } else {
      result.text.push_back(unit);
    }
  }
  if (i < size) {
    result.text.push_back(kReplacementCharacter);
    result.clean = false;
  }
  return result;
}

// UTF-16 output is big-endian behind a byte-order mark (FE FF): the mark makes the bytes unambiguous to any
// reader, this system's guesser included, and big-endian is what an unmarked reader assumes.
QByteArray EncodeUtf16(const std::u32string& text) {
  QByteArray out("\xFE\xFF", 2);
  out.reserve(static_cast<qsizetype>(2 + text.size() * 2));
  const auto put = [&out](char32_t unit) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  };
  for (char32_t c : text) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Encoding through iconv ------------------------------------------------------------------------------------

std::optional<QByteArray> EncodeWithIconv(const std::u32string& text, const char* to, bool macExtras) {
  Iconv cd(to, "UTF-32LE");
  if (!cd.Ok()) return std::nullopt;
  QByteArray out;
  std::array<char, 4096> buffer;
  const auto convert = [&](char** in, size_t* inLeft) {
    // Returns false with errno set when a character cannot be written; the caller replaces it.
    for (;;) {
      char* outPtr = buffer.data();
      size_t outLeft = buffer.size();
      const size_t result = iconv(cd.Get(), in, inLeft, &outPtr, &outLeft);
      const int error = errno;
      out.append(buffer.data(), outPtr - buffer.data());
      if (result != static_cast<size_t>(-1)) return true;
      if (error != E2BIG) return false;
    }
  };
  std::string input;
  input.reserve(text.size() * 4);
  for (char32_t c : text) input += ToUtf32Le(c);
  char* in = input.data();
  size_t inLeft = input.size();
  while (inLeft > 0) {
    if (convert(&in, &inLeft)) break;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const char32_t c = inLeft >= 4 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<char32_t>(p[3]) << 24) : 0;
    in += inLeft >= 4 ? 4 : inLeft;
    inLeft -= inLeft >= 4 ? 4 : inLeft;
    const int extra = macExtras ? MacExtraByte(c) : -1;
    if (extra >= 0) {
      out += static_cast<char>(extra);
      continue;
    }
    // Through the converter, so a stateful target (ISO-2022-JP) shifts back to ASCII first.
    std::string replacement = ToUtf32Le(kEncodeReplacement);
    char* rIn = replacement.data();
    size_t rLeft = replacement.size();
    convert(&rIn, &rLeft);
  }
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft);  // back to the initial shift state
  out.append(buffer.data(), outPtr - buffer.data());
  return out;
}

void StripUtf8Bom(std::u32string& text) {
  if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
}

// Scoring for the guesser: how Japanese a decoded text looks. Kana weigh most; kanji, Japanese punctuation and
// full-width forms next; half-width katakana least, because EUC-JP read as Shift_JIS comes out as them.
int JapaneseScore(const std::u32string& text) {
  int score = 0;
  for (char32_t c : text) {
    if (c >= 0x3041 && c <= 0x30FF) {
      score += 4;
    } else if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFF60)) {
      score += 3;
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      score += 1;
    }
  }
  return score;
}

// A candidate fits when every byte decodes and nothing decodes to a C1 control: glibc's EUC-JP reads the bytes
// 0x80-0x8D as those, which would let most Shift_JIS text pass as EUC-JP.
bool Fits(const std::optional<Decoded>& decoded) {
  if (!decoded || !decoded->clean) return false;
  for (char32_t c : decoded->text) {
    if (c >= 0x80 && c <= 0x9F) return false;
  }
  return true;
}

bool HasJisDesignation(const QByteArray& bytes) {
  return bytes.contains("\x1B$B") || bytes.contains("\x1B$@") || bytes.contains("\x1B$(D");
}

bool IsAscii(const QByteArray& bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Length of the valid UTF-8 sequence that starts a non-ASCII byte at data[0], or 0 when it is not one.
int Utf8SequenceLength(const unsigned char* data, qsizetype left) {
  const unsigned char c = data[0];
  int len = 0;
  char32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (len > left) return 0;
  char32_t cp = c & (0xFF >> (len + 1));
  for (int k = 1; k < len; ++k) {
    if ((data[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (data[k] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsEscapedByte(const QString& text, qsizetype i) {
  const char16_t u = text[i].unicode();
  return u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && text[i - 1].isHighSurrogate());
}

}  // namespace

qsizetype ValidUtf8Prefix(QByteArrayView bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  qsizetype i = 0;
  while (i < size) {
    // Plain ASCII eight bytes at a time: most names are.
    if (i + 8 <= size) {
      quint64 word = 0;
      std::memcpy(&word, data + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (data[i] < 0x80) {
      ++i;
      continue;
    }
    const int len = Utf8SequenceLength(data + i, size - i);
    if (len == 0) return i;
    i += len;
  }
  return size;
}

char32_t NextNameCodePoint(QByteArrayView bytes, qsizetype& at) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  const int length = data[0] < 0x80 ? 1 : Utf8SequenceLength(data, bytes.size() - at);
  if (length == 0) {
    ++at;
    return 0xDC00 + data[0];
  }
  char32_t code = length == 1 ? data[0] : data[0] & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) code = (code << 6) | (data[k] & 0x3F);
  at += length;
  return code;
}

QString DecodeName(QByteArrayView bytes) {
  qsizetype valid = ValidUtf8Prefix(bytes);
  if (valid == bytes.size()) return QString::fromUtf8(bytes);
  QString out;
  out.reserve(bytes.size());
  qsizetype i = 0;
  for (;;) {
    out += QString::fromUtf8(bytes.sliced(i, valid - i));
    if (valid == bytes.size()) break;
    out += QChar(0xDC00 + static_cast<unsigned char>(bytes[valid]));
    i = valid + 1;
    valid = i + ValidUtf8Prefix(bytes.sliced(i));
  }
  return out;
}

QByteArray EncodeName(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && !IsEscapedByte(text, i)) ++i;
  if (i == text.size()) return text.toUtf8();
  QByteArray out;
  out.reserve(text.size());
  qsizetype start = 0;
  for (; i <= text.size(); ++i) {
    const bool escaped = i < text.size() && IsEscapedByte(text, i);
    if (i == text.size() || escaped) {
      out += QStringView(text).mid(start, i - start).toUtf8();
      if (escaped) out += static_cast<char>(text[i].unicode() - 0xDC00);
      start = i + 1;
    }
  }
  return out;
}

class EncodingConverter {
 public:
  static std::optional<Decoded> Decode(const QByteArray& bytes, const TextEncoding& encoding) {
    switch (encoding.id_) {
      case TextEncoding::Id::None:
        return std::nullopt;
      case TextEncoding::Id::UTF8: {
        auto decoded = DecodeWithIconv(bytes, "UTF-8");
        if (decoded) StripUtf8Bom(decoded->text);
        return decoded;
      }
      case TextEncoding::Id::UTF16:
        return DecodeUtf16(bytes);
      case TextEncoding::Id::MacJapanese:
        return DecodeMacJapanese(bytes);
      case TextEncoding::Id::EUCJP:
        return DecodeWithIconv(bytes, "EUC-JP");
      case TextEncoding::Id::ISO2022JP:
        return DecodeWithIconv(bytes, "ISO-2022-JP");
    }
    return std::nullopt;
  }

  static std::optional<QByteArray> Encode(const std::u32string& text, const TextEncoding& encoding) {
    switch (encoding.id_) {
      case TextEncoding::Id::None:
        return std::nullopt;
      case TextEncoding::Id::UTF8:
        return EncodeWithIconv(text, "UTF-8", false);
      case TextEncoding::Id::UTF16:
        return EncodeUtf16(text);
      case TextEncoding::Id::MacJapanese:
        return EncodeWithIconv(text, "CP932", true);
      case TextEncoding::Id::EUCJP:
        return EncodeWithIconv(text, "EUC-JP", false);
      case TextEncoding::Id::ISO2022JP:
        return EncodeWithIconv(text, "ISO-2022-JP", false);
    }
    return std::nullopt;
  }

  static QByteArray InternetName(TextEncoding::Id id) {
    switch (id) {
      case TextEncoding::Id::None:
        return {};
      case TextEncoding::Id::UTF8:
        return QByteArrayLiteral("UTF-8");
      case TextEncoding::Id::UTF16:
        return QByteArrayLiteral("UTF-16");
      case TextEncoding::Id::MacJapanese:
        return QByteArrayLiteral("Shift_JIS");
      case TextEncoding::Id::EUCJP:
        return QByteArrayLiteral("EUC-JP");
      case TextEncoding::Id::ISO2022JP:
        return QByteArrayLiteral("ISO-2022-JP");
    }
    return {};
  }
};

TextEncoding TextEncoding::UTF8() { return TextEncoding(Id::UTF8); }
TextEncoding TextEncoding::UTF16() { return TextEncoding(Id::UTF16); }
TextEncoding TextEncoding::MacJapanese() { return TextEncoding(Id::MacJapanese); }
TextEncoding TextEncoding::EUCJP() { return TextEncoding(Id::EUCJP); }
TextEncoding TextEncoding::ISO2022JP() { return TextEncoding(Id::ISO2022JP); }
TextEncoding TextEncoding::SystemDefault() { return UTF8(); }

QByteArray TextEncoding::InternetName() const { return EncodingConverter::InternetName(id_); }

QString EncText::ToString() const {
  // Valid UTF-8, the common case, converts at once; the converter only sees what it must.
  if (encoding == TextEncoding::UTF8() && ValidUtf8Prefix(bytes) == bytes.size()) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return QString::fromUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0));
  }
  const auto decoded = EncodingConverter::Decode(bytes, encoding);
  if (!decoded || !decoded->clean) return DecodeName(bytes);
  return QString::fromUcs4(decoded->text.data(), static_cast<qsizetype>(decoded->text.size()));
}

std::optional<QByteArray> ConvertEncoding(const QByteArray& bytes, const TextEncoding& from, const TextEncoding& to) {
  if (to.IsNull()) return std::nullopt;
  const auto decoded = EncodingConverter::Decode(bytes, from);
  if (!decoded) return std::nullopt;
  return EncodingConverter::Encode(decoded->text, to);
}

TextEncoding GuessJapaneseEncoding(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  if (bytes.startsWith("\xEF\xBB\xBF")) return TextEncoding::UTF8();
  if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) return TextEncoding::UTF16();
  if (IsAscii(bytes)) {
    // Plain ASCII says nothing about Japanese; only a two-byte designation makes it ISO-2022-JP.
    if (!HasJisDesignation(bytes)) return {};
    const auto jis = EncodingConverter::Decode(bytes, TextEncoding::ISO2022JP());
    return jis && jis->clean ? TextEncoding::ISO2022JP() : TextEncoding();
  }
  if (Fits(EncodingConverter::Decode(bytes, TextEncoding::UTF8()))) return TextEncoding::UTF8();
  const auto euc = EncodingConverter::Decode(bytes, TextEncoding::EUCJP());
  const auto sjis = EncodingConverter::Decode(bytes, TextEncoding::MacJapanese());
  const bool eucFits = Fits(euc);
  const bool sjisFits = Fits(sjis);
  if (eucFits && sjisFits) {
    return JapaneseScore(euc->text) > JapaneseScore(sjis->text) ? TextEncoding::EUCJP() : TextEncoding::MacJapanese();
  }
  if (sjisFits) return TextEncoding::MacJapanese();
  if (eucFits) return TextEncoding::EUCJP();
  return {};
}

}  // namespace platform
