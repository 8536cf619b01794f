#pragma once

#include <QString>

#include "platform/system/TextEncoding.h"

// Conversion between Japanese text encodings, named by the texts "デフォルト", "Shift-JIS", "UTF-8",
// "UTF-16", "EUC", "JIS" and, as a source only, "Auto".
namespace TextEnco {

// The encoding names, as callers pass them.
inline const QString kNameAuto = QStringLiteral("Auto");
inline const QString kNameDefault = QStringLiteral("デフォルト");
inline const QString kNameShiftJIS = QStringLiteral("Shift-JIS");
inline const QString kNameUTF8 = QStringLiteral("UTF-8");
inline const QString kNameUTF16 = QStringLiteral("UTF-16");
inline const QString kNameEUC = QStringLiteral("EUC");
inline const QString kNameJIS = QStringLiteral("JIS");

// The text converted between two named encodings; "Auto" as the source is guessed first.
platform::EncText gEncText(const platform::EncText& text, const QString& source, const QString& target);
// The conversion itself; unknown names stand for the system default encoding.
platform::EncText gEncTextEtc(const platform::EncText& text, const QString& source, const QString& target);
// "デフォルト", "Shift-JIS", "UTF-8" or "UTF-16": the name guessed for the bytes.
QString gEncTextGetEnc(const platform::EncText& text);
// The same bytes, declared UTF-8.
platform::EncText gEncDefUTF8(const platform::EncText& text);

}  // namespace TextEnco
