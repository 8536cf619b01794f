#include "platform/system/Dictionary.h"

namespace platform {

const Variant* Dictionary::Find(const QString& key) const {
  for (const auto& [name, value] : values_) {
    if (name.compare(key, Qt::CaseInsensitive) == 0) return &value;
  }
  return nullptr;
}

template <typename T>
std::optional<T> Dictionary::Get(const QString& key) const {
  if (const Variant* value = Find(key)) {
    if (const T* typed = std::get_if<T>(value)) return *typed;
  }
  return std::nullopt;
}

bool Dictionary::HasKey(const QString& key) const { return Find(key) != nullptr; }

void Dictionary::SetValue(const QString& key, Variant value) {
  for (auto& [name, existing] : values_) {
    if (name.compare(key, Qt::CaseInsensitive) == 0) {
      existing = std::move(value);
      return;
    }
  }
  values_.emplace_back(key, std::move(value));
}

void Dictionary::Remove(const QString& key) {
  std::erase_if(values_, [&key](const auto& entry) { return entry.first.compare(key, Qt::CaseInsensitive) == 0; });
}

Variant Dictionary::Value(const QString& key) const {
  const Variant* value = Find(key);
  return value ? *value : Variant{};
}

QString Dictionary::Text(const QString& key, const QString& fallback) const {
  return Get<QString>(key).value_or(fallback);
}

qint64 Dictionary::Integer(const QString& key, qint64 fallback) const { return Get<qint64>(key).value_or(fallback); }

bool Dictionary::Boolean(const QString& key, bool fallback) const { return Get<bool>(key).value_or(fallback); }

std::optional<FolderItem> Dictionary::Item(const QString& key) const { return Get<FolderItem>(key); }

std::optional<Picture> Dictionary::Image(const QString& key) const { return Get<Picture>(key); }

}  // namespace platform
