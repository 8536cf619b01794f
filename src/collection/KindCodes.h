#pragma once

#include <QString>

// The kind codes under which the automatic collection registers what it finds, and the labels the list
// shows for them.
namespace KindCodes {

inline const QString kApplication = QStringLiteral("A");
inline const QString kApplicationFolder = QStringLiteral("AD");
inline const QString kPreferences = QStringLiteral("P");
inline const QString kPlist = QStringLiteral("PL");
inline const QString kApplicationSupport = QStringLiteral("AS");
inline const QString kDocuments = QStringLiteral("DD");

// The label of a kind code, without regard to case; "" for a code that is none of the six.
QString Label(const QString& kind);

}  // namespace KindCodes
