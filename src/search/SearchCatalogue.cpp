/*
 * Turns the catalogue entries into flat lists of applications, document types and extension types,
 * then answers the extension and code lookups by scanning those lists in order. The constructor
 * reads each entry's counts and numbered keys. It keeps an application only when its kind key
 * exists. Every document type goes into the documents list; those beginning with "." are also
 * copied into the extension list, with the text after the dot and, when that text is ASCII, a
 * lower-cased byte copy. MatchExtension compares bytes when both sides are ASCII and decodes the
 * name at most once per call otherwise.
 */
#include "search/SearchCatalogue.h"

#include <algorithm>

#include "application/Catalogue.h"
#include "platform/system/FolderItem.h"
#include "platform/system/NameCase.h"

namespace search {

namespace {

const QString kAppMark = QStringLiteral("（アプリ）");
const QString kDocumentMark = QStringLiteral("（書類）");

}  // namespace

SearchCatalogue::SearchCatalogue(const std::vector<platform::Dictionary>& entries) {
  for (const platform::Dictionary& entry : entries) {
    const QString label = entry.Text(QStringLiteral("appLabel"));
    const int appCount = Catalogue::CountValue(entry.Value(QStringLiteral("appCount")));
    for (int n = 1; n <= appCount; ++n) {
      const QString kindKey = Catalogue::Key("appKind", n);
      if (!entry.HasKey(kindKey)) continue;
      apps_.push_back({entry.Text(Catalogue::Key("appName", n)), entry.Text(Catalogue::Key("appType", n)),
                       entry.Integer(kindKey), label + kAppMark});
    }
    const int docCount = Catalogue::CountValue(entry.Value(QStringLiteral("docCount")));
    for (int m = 1; m <= docCount; ++m) {
      Document document;
      document.type = entry.Text(Catalogue::Key("docType", m));
      document.label = label + kDocumentMark;
      // Every document type counts toward the longest, dotted ones included.
      longestDocument_ = std::max(longestDocument_, document.type.size());
      // Pushed before extension and asciiExt are set, so the documents list holds them empty; only
      // the copies in the extension list carry them.
      documents_.push_back(document);
      if (!document.type.startsWith(QLatin1Char('.'))) continue;
      document.extension = document.type.mid(1);
      const QByteArray bytes = document.extension.toUtf8();
      // asciiExt stays null for a non-ASCII extension, which sends MatchExtension down its
      // decoding road.
      if (platform::IsAscii(bytes)) document.asciiExt = bytes.toLower();
      extensions_.push_back(std::move(document));
    }
  }
}

const QString* SearchCatalogue::MatchExtension(QByteArrayView extension) const {
  const bool ascii = platform::IsAscii(extension);
  std::optional<QString> text;  // decoded only when a comparison needs more than ASCII
  for (const Document& document : extensions_) {
    if (ascii && !document.asciiExt.isNull()) {
      if (platform::EqualsIgnoringAsciiCase(extension, document.asciiExt)) return &document.label;
      continue;
    }
    // Decoded on the first extension that needs it, then reused for the rest of the scan.
    if (!text) text = platform::DecodeName(extension.toByteArray());
    if (platform::SameNameIgnoringCase(*text, document.extension)) return &document.label;
  }
  return nullptr;
}

const QString* SearchCatalogue::MatchCode(const QString& code) const {
  for (const Document& document : documents_) {
    if (code.compare(document.type, Qt::CaseInsensitive) == 0) return &document.label;
  }
  return nullptr;
}

}  // namespace search
