#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/system/FolderItem.h"
#include "platform/system/Picture.h"

namespace platform {

// One value of a record: text, whole number, truth value, file-system item or picture.
using Variant = std::variant<std::monostate, QString, qint64, bool, FolderItem, Picture>;

// A string-keyed record whose keys ignore letter case, as every text comparison of the system does.
// Records hold a handful of keys and a run makes tens of thousands of them, so the entries sit in one small
// vector searched in order: a hash table would cost kilobytes a record.
class Dictionary {
 public:
  bool HasKey(const QString& key) const;
  void SetValue(const QString& key, Variant value);
  // A C string would silently become a truth value.
  void SetValue(const QString& key, const char* value) = delete;
  void Remove(const QString& key);
  int Count() const { return static_cast<int>(values_.size()); }

  // The stored value, or an empty variant when the key is missing.
  Variant Value(const QString& key) const;

  // Typed reads; a missing key or a value of another type gives the fallback.
  QString Text(const QString& key, const QString& fallback = {}) const;
  qint64 Integer(const QString& key, qint64 fallback = 0) const;
  bool Boolean(const QString& key, bool fallback = false) const;
  std::optional<FolderItem> Item(const QString& key) const;
  std::optional<Picture> Image(const QString& key) const;

 private:
  const Variant* Find(const QString& key) const;
  template <typename T>
  std::optional<T> Get(const QString& key) const;

  std::vector<std::pair<QString, Variant>> values_;
};

}  // namespace platform
