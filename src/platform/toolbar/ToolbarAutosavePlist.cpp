/*
 * Parses the toolbar entries out of an XML or binary property list and writes them back as XML.
 * Both parsers walk only the root dictionary and the one dictionary under each wanted key. They
 * feed a shared Collector, which drops unwanted, duplicate or over-cap entries, and Bounded trims
 * the values of each configuration. The binary reader checks every offset, ref and length against
 * the object area before it reads, and charges each ref against a budget. Write produces the shape
 * the readers accept, plus a fixed shown flag.
 */
#include "platform/toolbar/ToolbarAutosavePlist.h"

#include <QXmlStreamReader>

namespace platform::toolbar_plist {

namespace {

// Gathers what a reader finds; it keeps only well-formed configurations, the first of each identifier, and
// no more than the cap.
class Collector {
 public:
  // Whether a dictionary under this key is worth reading.
  bool Wants(const QString& key) const {
    const QString prefix = QString::fromLatin1(kConfigurationPrefix);
    // Called before a value is read, so an entry past the cap of 8 costs no parsing. The same
    // holds for a foreign key, an unstorable identifier or an identifier that is already taken.
    if (toolbars_.size() >= static_cast<size_t>(kMaxToolbars) || !key.startsWith(prefix)) return false;
    const QString toolbar = key.mid(prefix.size());
    if (!IsStorableText(toolbar)) return false;
    for (const auto& saved : toolbars_) {
      if (saved.first == toolbar) return false;
    }
    return true;
  }

  void Add(const QString& key, std::optional<qint64> displayMode, const std::optional<QStringList>& identifiers) {
    // The check runs again because Add comes after the value is read. An identifier is taken only
    // when Bounded leaves something, so an empty configuration lets a later entry with the same
    // identifier count.
    if (!Wants(key)) return;
    if (auto configuration = Bounded(displayMode, identifiers)) {
      toolbars_.emplace_back(key.mid(QString::fromLatin1(kConfigurationPrefix).size()), *configuration);
    }
  }

  // The entries are moved out, so a second Take finds nothing.
  SavedToolbars Take() { return std::move(toolbars_); }

 private:
  SavedToolbars toolbars_;
};

// --- XML ------------------------------------------------------------------------------------------------

// The next child element of the current one; false at the current one's end (or on an error).
bool NextChild(QXmlStreamReader& xml) {
  while (!xml.atEnd()) {
    // Text, comments and other tokens are passed over; only a child's start or the enclosing
    // element's end stops the walk.
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        return true;
      case QXmlStreamReader::EndElement:
      // An error ends every enclosing loop, and ParseXml then sees it through hasError.
      case QXmlStreamReader::Invalid:
        return false;
      default:
        break;
    }
  }
  return false;
}

// Walks a dictionary's key and value pairs; the visitor reads or skips each value element.
template <typename Visit>
void ForEachEntry(QXmlStreamReader& xml, Visit visit) {
  while (NextChild(xml)) {
    // A stray element that is not a key is skipped whole, children included.
    if (xml.name() != QStringLiteral("key")) {
      xml.skipCurrentElement();
      continue;
    }
    // readElementText leaves the reader on the key's end tag, so the next NextChild finds the
    // value.
    const QString key = xml.readElementText();
    // A key with no value after it ends the walk of this dictionary.
    if (!NextChild(xml)) return;
    // The visitor has to consume the value element, by reading it to its end or skipping it, or
    // the next NextChild would step into its children.
    visit(key);
  }
}

QStringList XmlIdentifiers(QXmlStreamReader& xml) {
  QStringList identifiers;
  // Every child counts, not only strings. An array of 10 integers followed by 60 strings yields
  // just the first 54 strings.
  int seen = 0;
  while (NextChild(xml)) {
    if (++seen <= kMaxItems && xml.name() == QStringLiteral("string")) {
      identifiers << xml.readElementText();
    } else {
      xml.skipCurrentElement();
    }
  }
  return identifiers;
}

void XmlConfiguration(QXmlStreamReader& xml, const QString& key, Collector& collector) {
  std::optional<qint64> displayMode;
  std::optional<QStringList> identifiers;
  ForEachEntry(xml, [&](const QString& name) {
    // Only the first integer that converts is kept. A text that does not convert leaves the mode
    // unset, so a later duplicate key can still supply it.
    if (name == QLatin1String(kDisplayModeKey) && xml.name() == QStringLiteral("integer") && !displayMode) {
      bool ok = false;
      const qint64 value = xml.readElementText().toLongLong(&ok);
      if (ok) displayMode = value;
    } else if (name == QLatin1String(kItemIdentifiersKey) && xml.name() == QStringLiteral("array") && !identifiers) {
      // The first array is kept even when it holds no strings, and it stands as an empty
      // arrangement.
      identifiers = XmlIdentifiers(xml);
    } else {
      xml.skipCurrentElement();
    }
  });
  // Add bounds the values and drops the entry when neither value survives.
  collector.Add(key, displayMode, identifiers);
}

std::optional<SavedToolbars> ParseXml(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  // The root must be a plist element holding a dict; any other shape, an array at the root for
  // instance, gives none.
  if (!NextChild(xml) || xml.name() != QStringLiteral("plist")) return std::nullopt;
  if (!NextChild(xml) || xml.name() != QStringLiteral("dict")) return std::nullopt;
  Collector collector;
  ForEachEntry(xml, [&](const QString& key) {
    // A value that is not a dict, or one under an unwanted key, is skipped unread.
    if (xml.name() == QStringLiteral("dict") && collector.Wants(key)) {
      XmlConfiguration(xml, key, collector);
    } else {
      xml.skipCurrentElement();
    }
  });
  // The rest is only checked: a file that is not well-formed is not ours to rewrite.
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError()) return std::nullopt;
  return collector.Take();
}

// --- Binary ---------------------------------------------------------------------------------------------

// A binary property list: objects addressed through an offset table that its 32-byte trailer describes.
class Binary {
 public:
  // Only a reference is held, so the bytes must outlive the reader, as they do within ParseBinary.
  explicit Binary(const QByteArray& bytes) : bytes_(bytes) {}

  // False when the header or trailer does not describe a table inside the file.
  bool Open() {
    const qsizetype size = bytes_.size();
    // The smallest acceptable file is the 8-byte header plus the 32-byte trailer.
    if (size < 8 + 32 || !bytes_.startsWith("bplist00")) return false;
    const qsizetype trailer = size - 32;
    // Bytes 6 and 7 of the trailer give the widths of table offsets and of object refs. Three
    // 8-byte big-endian numbers follow them: the object count, the top object and the table start.
    offsetSize_ = Byte(trailer + 6);
    refSize_ = Byte(trailer + 7);
    const quint64 count = Unsigned(trailer + 8, 8);
    const quint64 top = Unsigned(trailer + 16, 8);
    const quint64 table = Unsigned(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
    // Each object needs at least one byte, so there cannot be more objects than bytes. The top
    // object must be one of them, and the table must lie past the header.
    if (count == 0 || count > static_cast<quint64>(size) || top >= count || table < 8) return false;
    // table is tested against trailer first, so the subtraction cannot wrap.
    if (table > static_cast<quint64>(trailer) || count * offsetSize_ > static_cast<quint64>(trailer) - table) {
      return false;
    }
    // Objects are taken to end where the offset table starts, and every content read is bounded by
    // this.
    objectsEnd_ = static_cast<qsizetype>(table);
    table_ = static_cast<qsizetype>(table);
    count_ = count;
    top_ = top;
    return true;
  }

  quint64 Top() const { return top_; }

  // The refs of a dictionary's keys and values, or of an array's items; none for another kind of object.
  std::optional<std::vector<quint64>> Refs(quint64 object, int kind) const {
    qsizetype at = 0;
    quint64 length = 0;
    if (!Header(object, kind, at, length)) return std::nullopt;
    // A dictionary lists all its key refs, then all its value refs. Marker 0xD3 has kind 0xD and
    // length 3, so it means 3 pairs and 6 refs.
    const quint64 refs = kind == kDictionary ? length * 2 : length;
    // length is tested against the object area first, which keeps refs * refSize_ far from
    // overflow before the second test.
    if (length > static_cast<quint64>(objectsEnd_) || refs * refSize_ > static_cast<quint64>(objectsEnd_ - at)) {
      return std::nullopt;
    }
    // Many refs may name one large object: the refs read in all are capped, so the work stays linear.
    if (refs > budget_) return std::nullopt;
    // The budget is mutable so that const readers can charge it; one parse reads at most 262144
    // refs in all.
    budget_ -= refs;
    std::vector<quint64> result;
    result.reserve(refs);
    // Each ref is a big-endian number of refSize_ bytes.
    for (quint64 i = 0; i < refs; ++i) result.push_back(Unsigned(at + static_cast<qsizetype>(i * refSize_), refSize_));
    return result;
  }

  std::optional<QString> Text(quint64 object) const {
    qsizetype at = 0;
    quint64 length = 0;
    if (Header(object, kAscii, at, length)) {
      if (length > static_cast<quint64>(objectsEnd_ - at)) return std::nullopt;
      // ASCII strings take one byte per character and are read as Latin-1.
      return QString::fromLatin1(bytes_.constData() + at, static_cast<qsizetype>(length));
    }
    if (Header(object, kUtf16, at, length)) {
      // Dividing the space rather than doubling length keeps a huge declared length from
      // overflowing. Each UTF-16 unit is two big-endian bytes, and surrogate pairs are copied unit
      // by unit.
      if (length > static_cast<quint64>(objectsEnd_ - at) / 2) return std::nullopt;
      QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
      for (quint64 i = 0; i < length; ++i) {
        text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(Unsigned(at + static_cast<qsizetype>(2 * i), 2)));
      }
      return text;
    }
    return std::nullopt;
  }

  std::optional<qint64> Integer(quint64 object) const {
    const std::optional<qsizetype> at = Offset(object);
    // A high nibble of 1 marks an integer, and the low nibble is the log2 of its byte width, so
    // 0x12 means 4 bytes.
    if (!at || (Byte(*at) & 0xF0) != 0x10) return std::nullopt;
    const int width = 1 << (Byte(*at) & 0x0F);
    if (width > 8 || width > objectsEnd_ - *at - 1) return std::nullopt;
    // An 8-byte value with its top bit set comes out negative, which Bounded then drops.
    return static_cast<qint64>(Unsigned(*at + 1, width));
  }

  static constexpr int kAscii = 0x5;
  static constexpr int kUtf16 = 0x6;
  static constexpr int kArray = 0xA;
  static constexpr int kDictionary = 0xD;

 private:
  // The cast to unsigned char makes bytes above 0x7F read as 128 to 255 instead of negative
  // values.
  int Byte(qsizetype at) const { return static_cast<unsigned char>(bytes_[at]); }

  quint64 Unsigned(qsizetype at, int width) const {
    quint64 value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<quint64>(Byte(at + i));
    return value;
  }

  std::optional<qsizetype> Offset(quint64 object) const {
    if (object >= count_) return std::nullopt;
    const quint64 offset = Unsigned(table_ + static_cast<qsizetype>(object * offsetSize_), offsetSize_);
    // An offset that falls in the header or at or after the table names no object.
    if (offset < 8 || offset >= static_cast<quint64>(objectsEnd_)) return std::nullopt;
    return static_cast<qsizetype>(offset);
  }

  // An object of the kind given: where its content starts and its length (a count of items or characters).
  bool Header(quint64 object, int kind, qsizetype& at, quint64& length) const {
    const std::optional<qsizetype> start = Offset(object);
    if (!start || Byte(*start) >> 4 != kind) return false;
    at = *start + 1;
    length = static_cast<quint64>(Byte(*start) & 0x0F);
    // Lengths below 15 fit in the marker's low nibble; 15 means the real length follows.
    if (length != 0x0F) return true;
    // A longer length follows as an integer object of its own.
    if (at >= objectsEnd_ || (Byte(at) & 0xF0) != 0x10) return false;
    const int width = 1 << (Byte(at) & 0x0F);
    if (width > 8 || width > objectsEnd_ - at - 1) return false;
    length = Unsigned(at + 1, width);
    at += 1 + width;
    return true;
  }

  const QByteArray& bytes_;
  int offsetSize_ = 0;
  int refSize_ = 0;
  qsizetype objectsEnd_ = 0;
  qsizetype table_ = 0;
  quint64 count_ = 0;
  quint64 top_ = 0;
  // The budget is shared by every Refs call on this reader and starts at the byte cap.
  mutable quint64 budget_ = kMaxPreferenceBytes;
};

// Calls visit with each key text and value ref of a dictionary; false when the object is no dictionary.
template <typename Visit>
bool ForEachEntry(const Binary& plist, quint64 dictionary, Visit visit) {
  const auto refs = plist.Refs(dictionary, Binary::kDictionary);
  if (!refs) return false;
  // Keys fill the first half and values the second, at the same index.
  const size_t pairs = refs->size() / 2;
  for (size_t i = 0; i < pairs; ++i) {
    // An entry whose key is not a string is passed over.
    if (const auto key = plist.Text((*refs)[i])) visit(*key, (*refs)[pairs + i]);
  }
  return true;
}

std::optional<QStringList> BinaryIdentifiers(const Binary& plist, quint64 array) {
  const auto refs = plist.Refs(array, Binary::kArray);
  if (!refs) return std::nullopt;
  QStringList identifiers;
  // At most the first 64 refs are read. An item that is not a string is dropped but still uses up
  // its place, as in the XML reader.
  for (size_t i = 0; i < refs->size() && i < static_cast<size_t>(kMaxItems); ++i) {
    if (const auto text = plist.Text((*refs)[i])) identifiers << *text;
  }
  return identifiers;
}

std::optional<SavedToolbars> ParseBinary(const QByteArray& bytes) {
  Binary plist(bytes);
  if (!plist.Open()) return std::nullopt;
  Collector collector;
  // The result is false when the top object is not a dictionary or its refs exceed the budget, and
  // ParseBinary then gives none.
  const bool isDictionary = ForEachEntry(plist, plist.Top(), [&](const QString& key, quint64 value) {
    // Wants runs before the value is walked, so unwanted entries spend none of the refs budget.
    if (!collector.Wants(key)) return;
    std::optional<qint64> displayMode;
    std::optional<QStringList> identifiers;
    // A value that is not a dictionary is skipped without taking the identifier.
    const bool isConfiguration = ForEachEntry(plist, value, [&](const QString& name, quint64 item) {
      // Integer gives none for an object that is not an integer, which leaves the mode open for a
      // later duplicate key.
      if (name == QLatin1String(kDisplayModeKey) && !displayMode) displayMode = plist.Integer(item);
      if (name == QLatin1String(kItemIdentifiersKey) && !identifiers) identifiers = BinaryIdentifiers(plist, item);
    });
    if (isConfiguration) collector.Add(key, displayMode, identifiers);
  });
  if (!isDictionary) return std::nullopt;
  return collector.Take();
}

}  // namespace

bool IsStorableText(const QString& text) {
  // The cap counts UTF-8 bytes, so 256 ASCII characters fit but only 85 three-byte characters.
  if (text.isEmpty() || text.toUtf8().size() > kMaxIdentifierBytes) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A complete surrogate pair counts as one character and passes. A lone half, any character
    // below 0x20 (tab and newline included), U+FFFE and U+FFFF are refused.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
    } else if (c.isSurrogate() || c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
      return false;
    }
  }
  return true;
}

std::optional<ToolbarConfiguration> Bounded(std::optional<qint64> displayMode,
                                            const std::optional<QStringList>& identifiers) {
  ToolbarConfiguration configuration;
  // A mode outside 0 to 3 is dropped, not clamped.
  if (displayMode && *displayMode >= 0 && *displayMode <= kMaxDisplayMode) configuration.displayMode = displayMode;
  if (identifiers) {
    QStringList kept;
    for (const QString& identifier : *identifiers) {
      // Unstorable identifiers are skipped without using a place, and at most 64 are kept.
      if (kept.size() < kMaxItems && IsStorableText(identifier)) kept << identifier;
    }
    // Even an empty list is kept, so a toolbar emptied of items still has a configuration.
    configuration.itemIdentifiers = kept;
  }
  if (!configuration.displayMode && !configuration.itemIdentifiers) return std::nullopt;
  return configuration;
}

std::optional<SavedToolbars> Parse(const QByteArray& bytes) {
  // Empty input and anything over 256 KiB are refused before any parsing.
  if (bytes.isEmpty() || bytes.size() > kMaxPreferenceBytes) return std::nullopt;
  // Any "bplist" prefix goes to the binary reader, whose Open accepts only the "bplist00" header.
  // Other variants give none and are never tried as XML.
  if (bytes.startsWith("bplist")) return ParseBinary(bytes);
  return ParseXml(bytes);
}

QByteArray Write(const SavedToolbars& toolbars) {
  // Only the three characters that text content needs escaped, so that one toolbar's largest configuration
  // stays well within what the reader takes.
  const auto element = [](const char* name, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // The ampersand is replaced first, so the ampersands brought in by &lt; and &gt; are not
    // escaped a second time.
    utf8.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    // In the worst case, an identifier of 256 ampersands becomes 1280 bytes, so 64 of them come to
    // about 82 KB.
    return QByteArray("<") + name + ">" + utf8 + "</" + name + ">";
  };
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [toolbar, configuration] : toolbars) {
    // Each key is the prefix followed by the identifier, the form that Wants recognizes.
    xml += "\t" + element("key", QLatin1String(kConfigurationPrefix) + toolbar) + "\n\t<dict>\n";
    if (configuration.displayMode) {
      xml += "\t\t" + element("key", QLatin1String(kDisplayModeKey)) + "\n\t\t" +
             element("integer", QString::number(*configuration.displayMode)) + "\n";
    }
    if (configuration.itemIdentifiers) {
      xml += "\t\t" + element("key", QLatin1String(kItemIdentifiersKey)) + "\n\t\t<array>\n";
      for (const QString& identifier : *configuration.itemIdentifiers) {
        xml += "\t\t\t" + element("string", identifier) + "\n";
      }
      xml += "\t\t</array>\n";
    }
    // Every entry ends with a shown flag of 1, which neither reader looks at.
    xml += "\t\t" + element("key", QLatin1String(kIsShownKey)) + "\n\t\t<integer>1</integer>\n\t</dict>\n";
  }
  return xml + "</dict>\n</plist>\n";
}

}  // namespace platform::toolbar_plist
