#pragma once

#include <QAccessible>

namespace platform {

// A part of a widget that assistive technology reads as an object of its own, though it is none for Qt and
// holds nothing further: a list's cell or heading, a status line's notice. Its text is the widget's to set.
class LeafAccessible : public QAccessibleInterface {
 public:
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}
};

}  // namespace platform
