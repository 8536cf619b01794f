#pragma once

#include <QString>

// The keys of the records that the collection worker writes and the main window reads: the registered items
// (pFI) and the list entries (pList). Writer and reader must spell them alike, so they are written once here.
namespace RecordKeys {

// A registered item.
inline const QString kItem = QStringLiteral("item");
inline const QString kKind = QStringLiteral("kind");
// Where the item lay when it was listed (its folders resolved), so that the removal can tell a changed path.
inline const QString kLocation = QStringLiteral("location");

// A list entry of the automatic collection: a group row or one of its children.
inline const QString kFname = QStringLiteral("Fname");
inline const QString kPicture = QStringLiteral("Picture");
inline const QString kCell = QStringLiteral("Cell");
inline const QString kCellType = QStringLiteral("CellType");
inline const QString kCellCheck = QStringLiteral("CellCheck");
inline const QString kCell1 = QStringLiteral("Cell1");
inline const QString kCell2 = QStringLiteral("Cell2");
inline const QString kCell4 = QStringLiteral("Cell4");
inline const QString kCell5 = QStringLiteral("Cell5");

// A search entry, one flat row: its columns by number.
inline const QString kColumn1 = QStringLiteral("1");
inline const QString kColumn2 = QStringLiteral("2");
inline const QString kColumn4 = QStringLiteral("4");
inline const QString kColumn5 = QStringLiteral("5");

}  // namespace RecordKeys
