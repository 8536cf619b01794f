#include "collection/Thread1.h"

// The readers of the products' own preference files fill this.
QString Thread1::GetItemDoc(const QString& list, const QString& /*docType*/) { return list; }
