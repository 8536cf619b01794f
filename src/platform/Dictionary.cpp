/*
 * Stores a record's values in a hash keyed by Fold of each key, so setting, reading, testing and
 * removing all look a key up the same way. The typed readers share Get, which answers none both
 * when the key is missing and when its value holds another type; the reader then returns its
 * fallback. Example: with a qint64 stored under a key, Text on that key returns its fallback, not
 * the number as text.
 */
#include "platform/Dictionary.h"

namespace platform {

bool Dictionary::HasKey(const QString& key) const { return values_.contains(Fold(key)); }

void Dictionary::SetValue(const QString& key, Variant value) { values_.insert(Fold(key), std::move(value)); }

void Dictionary::Remove(const QString& key) { values_.remove(Fold(key)); }

// A missing key yields a default-constructed Variant.
Variant Dictionary::Value(const QString& key) const { return values_.value(Fold(key)); }

namespace {
template <typename T>
std::optional<T> Get(const QHash<QString, Variant>& values, const QString& folded) {
  auto it = values.constFind(folded);
  if (it == values.constEnd()) return std::nullopt;
  if (const T* v = std::get_if<T>(&it.value())) return *v;
  return std::nullopt;
}
}  // namespace

QString Dictionary::Text(const QString& key, const QString& fallback) const {
  return Get<QString>(values_, Fold(key)).value_or(fallback);
}

qint64 Dictionary::Integer(const QString& key, qint64 fallback) const {
  return Get<qint64>(values_, Fold(key)).value_or(fallback);
}

bool Dictionary::Boolean(const QString& key, bool fallback) const {
  return Get<bool>(values_, Fold(key)).value_or(fallback);
}

std::optional<FolderItem> Dictionary::Item(const QString& key) const { return Get<FolderItem>(values_, Fold(key)); }

std::optional<Picture> Dictionary::Image(const QString& key) const { return Get<Picture>(values_, Fold(key)); }

}  // namespace platform
