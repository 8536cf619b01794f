#include "application/Catalogue.h"

#include <algorithm>

#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"
#include "platform/system/TextEncoding.h"

namespace Catalogue {

namespace {

struct ParsedCount {
  int value = 0;
  bool capped = false;
};

ParsedCount ParseCount(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && (text[at] == QLatin1Char(' ') || text[at] == QLatin1Char('\t'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
    negative = text[at] == QLatin1Char('-');
    ++at;
  }
  qint64 value = 0;
  bool capped = false;
  for (; at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); ++at) {
    value = value * 10 + (text[at].unicode() - '0');
    if (value > kMaxCount) {
      value = kMaxCount;
      capped = true;
    }
  }
  if (negative) return {};
  return {static_cast<int>(value), capped};
}

ParsedCount ParseCount(const platform::Variant& count) {
  if (const auto* text = std::get_if<QString>(&count)) return ParseCount(*text);
  if (const auto* number = std::get_if<qint64>(&count)) {
    if (*number < 1) return {};
    if (*number > kMaxCount) return {kMaxCount, true};
    return {static_cast<int>(*number), false};
  }
  return {};
}

// What one value kept in an entry takes beyond its UTF-8 bytes: the bytes again as UTF-16, its key and its place
// in the record.
constexpr qint64 kValueBytes = 128;

// The reader's states, named after the key that each fills; they follow one another in this order.
enum class State { AppLabel, AppCount, DocCount, PrefName, PlistName, ApSpName };

class Reader {
 public:
  Reader(platform::TextInputStream& stream, qint64 keptBytes) : stream_(stream), roomBytes_(keptBytes) {
    stream_.SetEncoding(platform::TextEncoding::UTF8());
  }

  std::vector<platform::Dictionary> Run() {
    // The first line is read also from an empty file; blank lines leave the state as it is.
    do {
      QString line;
      if (!NextLine(line, false) || (!line.isEmpty() && !Take(line))) break;
      platform::Yield();
    } while (!stream_.EndOfFile());
    // The Application Support line only adds "apSpCount": an entry whose file ends before it has every
    // line it needs.
    if (state_ == State::ApSpName && !full_) Keep();
    return std::move(entries_);
  }

 private:
  // False once the entries have no room for the line: reading stops there. A blank line outside a list is
  // not kept.
  bool NextLine(QString& text, bool inList) {
    auto line = stream_.ReadLine(static_cast<qsizetype>(std::max<qint64>((roomBytes_ - kValueBytes) / 2, 0)), false);
    const bool kept = line && (inList || !line->bytes.isEmpty());
    const qint64 cost = line ? 2 * line->bytes.size() + kValueBytes : 0;
    if (!line || (kept && cost > roomBytes_)) {
      full_ = true;
      return false;
    }
    if (kept) roomBytes_ -= cost;
    if (firstLine_ && line->bytes.startsWith("\xEF\xBB\xBF")) line->bytes.remove(0, 3);
    firstLine_ = false;
    text = line->ToString();
    return true;
  }

  // A line of a counted list, blank or not; false when the file has ended before it or the entries are full.
  bool ListLine(QString& line) {
    if (stream_.EndOfFile()) return false;
    return NextLine(line, true);
  }

  // The count line as read, unless the count was capped: then the cap, so that no reader of the entry
  // counts more lines than it holds.
  int TakeCount(const char* key, const QString& line) {
    const ParsedCount count = ParseCount(line);
    if (count.capped) {
      entry_.SetValue(QString::fromLatin1(key), qint64{count.value});
    } else {
      entry_.SetValue(QString::fromLatin1(key), line);
    }
    return count.value;
  }

  // False when the file ends inside the entry's counted list: the entry is cut short.
  bool Take(const QString& line) {
    switch (state_) {
      case State::AppLabel:
        entry_ = platform::Dictionary();
        entry_.SetValue(QStringLiteral("appLabel"), line);
        state_ = State::AppCount;
        return true;
      case State::AppCount:
        state_ = State::DocCount;
        return TakeApplications(TakeCount("appCount", line));
      case State::DocCount:
        state_ = State::PrefName;
        return TakeList(TakeCount("docCount", line), "docType");
      case State::PrefName:
        entry_.SetValue(QStringLiteral("prefName"), line);
        state_ = State::PlistName;
        return true;
      case State::PlistName:
        entry_.SetValue(QStringLiteral("plistNam"), line);
        state_ = State::ApSpName;
        return true;
      case State::ApSpName:
        state_ = State::AppLabel;
        if (line != QStringLiteral("----") && !TakeList(TakeCount("apSpCount", line), "apSpName")) {
          return false;
        }
        Keep();
        return true;
    }
    return true;
  }

  void Keep() {
    entries_.push_back(std::move(entry_));
    entry_ = platform::Dictionary();
  }

  bool TakeApplications(int count) {
    for (int n = 1; n <= count; ++n) {
      QString name;
      QString type;
      if (!ListLine(name) || !ListLine(type)) return false;
      entry_.SetValue(Key("appName", n), name);
      entry_.SetValue(Key("appType", n), type);
      platform::Yield();
    }
    return true;
  }

  // A name is kept as it stands, an odd one too: the lookup that takes it finds nothing for it, and the entry's
  // other names still count.
  bool TakeList(int count, const char* key) {
    for (int n = 1; n <= count; ++n) {
      QString name;
      if (!ListLine(name)) return false;
      entry_.SetValue(Key(key, n), name);
      platform::Yield();
    }
    return true;
  }

  platform::TextInputStream& stream_;
  qint64 roomBytes_;  // what the entries may still take
  bool full_ = false;
  bool firstLine_ = true;  // a byte-order mark may begin it
  State state_ = State::AppLabel;
  platform::Dictionary entry_;
  std::vector<platform::Dictionary> entries_;
};

}  // namespace

int CountValue(const platform::Variant& count) { return ParseCount(count).value; }

std::vector<platform::Dictionary> Read(const QByteArray& bytes) {
  platform::TextInputStream lines(bytes);
  return Read(lines);
}

std::vector<platform::Dictionary> Read(platform::TextInputStream& lines, qint64 keptBytes) {
  return Reader(lines, keptBytes).Run();
}

std::optional<std::vector<platform::Dictionary>> ReadFirstUsable(
    const std::vector<std::optional<platform::FolderItem>>& places) {
  for (const auto& place : places) {
    if (!place) continue;
    if (auto lines = platform::TextInputStream::Open(*place, platform::kAnySize)) return Read(*lines);
  }
  return std::nullopt;
}

void DeriveAppKinds(std::vector<platform::Dictionary>& entries) {
  for (platform::Dictionary& entry : entries) {
    const int count = CountValue(entry.Value(QStringLiteral("appCount")));
    for (int n = 1; n <= count; ++n) {
      const QString type = entry.Text(Key("appType", n));
      if (type.left(4).compare(QStringLiteral("APPL"), Qt::CaseInsensitive) == 0) {
        entry.SetValue(Key("appKind", n), qint64{1});
      } else if (type.contains(QStringLiteral("TAVONSoftwareJP"), Qt::CaseInsensitive)) {
        entry.SetValue(Key("appKind", n), qint64{2});
      }
      platform::Yield();
    }
    platform::Yield();
  }
}

}  // namespace Catalogue
