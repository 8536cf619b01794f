/*
 * Keeps a record's values in a small array of kInPlace slots that spills into a heap vector, found
 * by a linear, case-insensitive scan. Key texts are shared across the process through SharedKey,
 * so a slot holds only a pointer to its key. FolderItem values sit behind shared pointers, and a
 * picture is shared with the last one stored on the same thread, so copying a record copies
 * pointers, not the items. Value and the typed readers copy the item back out. Remove keeps the
 * slots packed and the vector either absent or non-empty.
 */
#include "platform/system/Dictionary.h"

#include <QHash>
#include <mutex>
#include <unordered_set>

namespace platform {

namespace {

struct KeyHash {
  std::size_t operator()(const QString& key) const { return qHash(key); }
};

// One copy of every key text that a record was given, for the life of the process. The keys are the
// system's own names (and the catalogue's numbered ones, whose counts are capped), so the set stays small.
const QString* SharedKey(const QString& key) {
  static std::mutex mutex;
  // Made with new and never freed, so it outlives every record, even during static destruction.
  // Its nodes do not move as the set grows, so a returned pointer stays valid. The set compares
  // texts exactly, so each spelling of a key gets its own copy.
  static auto& keys = *new std::unordered_set<QString, KeyHash>;
  // The lock lets records made on different threads share the set.
  const std::lock_guard lock(mutex);
  return &*keys.insert(key).first;
}

bool SameKey(const QString& stored, const QString& key) {
  // Keys of different lengths never match, and a key that shares the stored copy's data matches
  // without comparing text.
  return stored.size() == key.size() &&
         (stored.constData() == key.constData() || stored.compare(key, Qt::CaseInsensitive) == 0);
}

// The records a thread makes in a row mostly carry the same picture (one icon per kind of item): they share
// the one made last.
std::shared_ptr<const Picture> SharedPicture(Picture&& picture) {
  // Kept per thread, so no lock is needed; the last picture stays alive until the thread ends or
  // another picture replaces it.
  thread_local std::shared_ptr<const Picture> last;
  // Two pictures count as the same when both their image cache key and their theme icon name
  // match.
  if (!last || last->image.cacheKey() != picture.image.cacheKey() || last->themeIconName != picture.themeIconName) {
    last = std::make_shared<const Picture>(std::move(picture));
  }
  return last;
}

}  // namespace

Dictionary::Dictionary(const Dictionary& other)
    : count_(other.count_),
      slots_(other.slots_),
      more_(other.more_ ? std::make_unique<std::vector<Slot>>(*other.more_) : nullptr) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  // Builds the copy first and then moves it in, so a copy that fails leaves this record unchanged.
  if (this != &other) *this = Dictionary(other);
  return *this;
}

Dictionary::Dictionary(Dictionary&& other) noexcept
    : count_(std::exchange(other.count_, 0)), slots_(std::move(other.slots_)), more_(std::move(other.more_)) {}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    count_ = std::exchange(other.count_, 0);
    slots_ = std::move(other.slots_);
    more_ = std::move(other.more_);
  }
  return *this;
}

Dictionary::Stored Dictionary::Store(Variant value) {
  return std::visit(
      [](auto&& v) -> Stored {
        using T = std::decay_t<decltype(v)>;
        // FolderItem and Picture go behind shared pointers; every other type is stored as it is.
        if constexpr (std::is_same_v<T, FolderItem>) {
          return std::make_shared<const FolderItem>(std::move(v));
        } else if constexpr (std::is_same_v<T, Picture>) {
          return SharedPicture(std::move(v));
        } else {
          return std::move(v);
        }
      },
      std::move(value));
}

const Dictionary::Slot* Dictionary::Find(const QString& key) const {
  // The in-place slots are searched before the vector, and only the first count_ slots hold keys.
  for (int i = 0; i < count_; ++i) {
    if (SameKey(*slots_[static_cast<std::size_t>(i)].key, key)) return &slots_[static_cast<std::size_t>(i)];
  }
  if (more_) {
    for (const Slot& slot : *more_) {
      if (SameKey(*slot.key, key)) return &slot;
    }
  }
  return nullptr;
}

Dictionary::Slot* Dictionary::Find(const QString& key) {
  // The record is non-const here, so removing const from the found slot is allowed.
  return const_cast<Slot*>(static_cast<const Dictionary*>(this)->Find(key));
}

bool Dictionary::HasKey(const QString& key) const { return Find(key) != nullptr; }

void Dictionary::SetValue(const QString& key, Variant value) {
  // An existing key keeps its first spelling and its place; only its value is replaced.
  if (Slot* slot = Find(key)) {
    slot->value = Store(std::move(value));
    return;
  }
  Slot slot{SharedKey(key), Store(std::move(value))};
  // New keys fill the in-place slots first, and the vector is made for the first key past
  // kInPlace.
  if (count_ < kInPlace) {
    slots_[count_++] = std::move(slot);
    return;
  }
  if (!more_) more_ = std::make_unique<std::vector<Slot>>();
  more_->push_back(std::move(slot));
}

void Dictionary::Remove(const QString& key) {
  Slot* slot = Find(key);
  if (slot == nullptr) return;
  // Keys keep no order: the last key takes the place of the one removed.
  Slot* last = nullptr;
  // The vector is non-empty only while the in-place slots are full, so when the vector exists its
  // last slot is the record's last. Example: with every in-place slot full and one slot in the
  // vector, removing slot 0 moves that slot into place 0 and frees the vector.
  if (more_ && !more_->empty()) {
    last = &more_->back();
  } else {
    last = &slots_[static_cast<std::size_t>(count_ - 1)];
  }
  if (slot != last) *slot = std::move(*last);
  if (more_ && !more_->empty()) {
    more_->pop_back();
    if (more_->empty()) more_.reset();
  } else {
    // The emptied slot is reset, which releases its value.
    slots_[static_cast<std::size_t>(--count_)] = Slot{};
  }
}

Variant Dictionary::Value(const QString& key) const {
  const Slot* slot = Find(key);
  // A missing key yields an empty Variant.
  if (slot == nullptr) return {};
  return std::visit(
      [](const auto& v) -> Variant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::shared_ptr<const FolderItem>> ||
                      std::is_same_v<T, std::shared_ptr<const Picture>>) {
          // Shared values are copied out, so a change by the caller never reaches the record.
          return *v;
        } else {
          return v;
        }
      },
      slot->value);
}

QString Dictionary::Text(const QString& key, const QString& fallback) const {
  const Slot* slot = Find(key);
  // A missing key and a value of another type both give the fallback.
  const QString* text = slot ? std::get_if<QString>(&slot->value) : nullptr;
  return text ? *text : fallback;
}

qint64 Dictionary::Integer(const QString& key, qint64 fallback) const {
  const Slot* slot = Find(key);
  const qint64* number = slot ? std::get_if<qint64>(&slot->value) : nullptr;
  return number ? *number : fallback;
}

bool Dictionary::Boolean(const QString& key, bool fallback) const {
  const Slot* slot = Find(key);
  const bool* truth = slot ? std::get_if<bool>(&slot->value) : nullptr;
  return truth ? *truth : fallback;
}

std::optional<FolderItem> Dictionary::Item(const QString& key) const {
  const Slot* slot = Find(key);
  const auto* item = slot ? std::get_if<std::shared_ptr<const FolderItem>>(&slot->value) : nullptr;
  if (item == nullptr) return std::nullopt;
  return **item;
}

std::optional<Picture> Dictionary::Image(const QString& key) const {
  const Slot* slot = Find(key);
  const auto* picture = slot ? std::get_if<std::shared_ptr<const Picture>>(&slot->value) : nullptr;
  if (picture == nullptr) return std::nullopt;
  return **picture;
}

}  // namespace platform
