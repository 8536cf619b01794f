#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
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
// Records hold a handful of keys and a run makes hundreds of thousands of them, so a record keeps its
// first few keys in place, searched in order, and needs no heap of its own beyond its values: the keys
// point to one shared copy of each key text, and items and pictures sit behind shared pointers, so that
// the records of one icon share a single picture.
class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  // A record moved from is empty.
  Dictionary(Dictionary&& other) noexcept;
  Dictionary& operator=(Dictionary&& other) noexcept;
  ~Dictionary() = default;

  bool HasKey(const QString& key) const;
  void SetValue(const QString& key, Variant value);
  // A C string would silently become a truth value.
  void SetValue(const QString& key, const char* value) = delete;
  void Remove(const QString& key);
  int Count() const { return count_ + (more_ ? static_cast<int>(more_->size()) : 0); }

  // The stored value, or an empty variant when the key is missing.
  Variant Value(const QString& key) const;

  // Typed reads; a missing key or a value of another type gives the fallback.
  QString Text(const QString& key, const QString& fallback = {}) const;
  qint64 Integer(const QString& key, qint64 fallback = 0) const;
  bool Boolean(const QString& key, bool fallback = false) const;
  std::optional<FolderItem> Item(const QString& key) const;
  std::optional<Picture> Image(const QString& key) const;

 private:
  using Stored = std::variant<std::monostate, QString, qint64, bool, std::shared_ptr<const FolderItem>,
                              std::shared_ptr<const Picture>>;
  struct Slot {
    const QString* key = nullptr;  // the shared copy of the key text
    Stored value;
  };
  // Six keys in place: a search entry's, and most others'.
  static constexpr int kInPlace = 6;

  const Slot* Find(const QString& key) const;
  Slot* Find(const QString& key);
  static Stored Store(Variant value);

  std::uint8_t count_ = 0;  // the slots in use in place
  std::array<Slot, kInPlace> slots_;
  std::unique_ptr<std::vector<Slot>> more_;  // keys past those in place
};

}  // namespace platform
