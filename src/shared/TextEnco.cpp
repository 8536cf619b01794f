/*
 * Maps the callers' encoding names to platform encodings and converts bytes between them. gEncText
 * first turns "Auto" into a guessed name through gEncTextGetEnc, then passes the work to
 * gEncTextEtc. Whenever no conversion happens, gEncTextEtc returns the text unchanged.
 */
#include "shared/TextEnco.h"

#include <array>
#include <utility>

namespace TextEnco {

namespace {

using platform::EncText;
using platform::TextEncoding;

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Names are tested in this order; the first equal one wins.
TextEncoding EncodingNamed(const QString& name) {
  static const std::array<std::pair<QString, TextEncoding>, 6> kTable = {{
      {kNameDefault, TextEncoding::SystemDefault()},
      {kNameShiftJIS, TextEncoding::MacJapanese()},
      {kNameUTF8, TextEncoding::UTF8()},
      {kNameUTF16, TextEncoding::UTF16()},
      {kNameJIS, TextEncoding::ISO2022JP()},
      {kNameEUC, TextEncoding::EUCJP()},
  }};
  for (const auto& [known, encoding] : kTable) {
    if (SameName(name, known)) return encoding;
  }
  // A name not in the table falls to the system default, and this includes "Auto" when it reaches
  // gEncTextEtc directly.
  return TextEncoding::SystemDefault();
}

}  // namespace

EncText gEncText(const EncText& text, const QString& source, const QString& target) {
  const QString from = SameName(source, kNameAuto) ? gEncTextGetEnc(text) : source;
  return gEncTextEtc(text, from, target);
}

EncText gEncTextEtc(const EncText& text, const QString& source, const QString& target) {
  const TextEncoding from = EncodingNamed(source);
  const TextEncoding to = EncodingNamed(target);
  if (from.IsNull() || to.IsNull()) return text;
  // Two names that resolve alike skip conversion. For example, an unknown name and "デフォルト" both
  // resolve to the system default.
  if (qstricmp(from.InternetName().constData(), to.InternetName().constData()) == 0) return text;
  const auto converted = platform::ConvertEncoding(text.bytes, from, to);
  // A failed conversion keeps the original bytes and their declared encoding.
  if (!converted) return text;
  return {*converted, to};
}

QString gEncTextGetEnc(const EncText& text) {
  const TextEncoding guessed = platform::GuessJapaneseEncoding(text.bytes);
  if (guessed.IsNull()) return kNameDefault;
  const QByteArray name = guessed.InternetName();
  const auto is = [&name](const char* internetName) { return qstricmp(name.constData(), internetName) == 0; };
  if (is("Shift_JIS")) return kNameShiftJIS;
  if (is("UTF-16")) return kNameUTF16;
  if (is("UNICODE-2-0")) return kNameUTF16;
  if (is("UTF-8")) return kNameUTF8;
  // Any other guess also yields "デフォルト", so a guessed EUC or JIS text is converted from the
  // default.
  return kNameDefault;
}

EncText gEncDefUTF8(const EncText& text) { return {text.bytes, TextEncoding::UTF8()}; }

}  // namespace TextEnco
