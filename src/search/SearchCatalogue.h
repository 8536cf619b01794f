#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

#include "platform/system/Dictionary.h"

namespace search {

// What the folder search's three tests read of the catalogue, read once per run: the catalogue is filled at
// start-up and no run changes it, so every item is tested against the same values in the same order as if
// it read the records itself, without a record lookup per item.
class SearchCatalogue {
 public:
  struct App {
    QString name;
    QString type;
    qint64 kind;
    QString label;  // the entry's label followed by the application mark
  };
  struct Document {
    QString type;         // as the catalogue writes it
    QString extension;    // for a type that begins with ".": the text after it
    QByteArray asciiExt;  // the same in lower case, when it is plain ASCII
    QString label;        // the entry's label followed by the document mark
  };

  explicit SearchCatalogue(const std::vector<platform::Dictionary>& entries);

  // In catalogue order, then in the order of their numbers. An application without a kind (its type has
  // neither form) is left out: it could match nothing.
  const std::vector<App>& Apps() const { return apps_; }
  // Every document type, for the type-and-creator test.
  const std::vector<Document>& Documents() const { return documents_; }
  // The length of the longest document type, in UTF-16 units.
  qsizetype LongestDocument() const { return longestDocument_; }
  // The document types that begin with ".", for the extension test.
  const std::vector<Document>& Extensions() const { return extensions_; }

  // The label of the first extension type equal to "." followed by the extension, ignoring case.
  const QString* MatchExtension(QByteArrayView extension) const;
  // The label of the first document type equal to the code, ignoring case.
  const QString* MatchCode(const QString& code) const;

 private:
  std::vector<App> apps_;
  std::vector<Document> documents_;
  std::vector<Document> extensions_;
  qsizetype longestDocument_ = 0;
};

}  // namespace search
