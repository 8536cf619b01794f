// Feeds the line reader of the converted preference list arbitrary text. The value must be the one that reading
// whole lines gives: from the line after the first line that holds the key, found however that line comes in
// pieces; and making its references plain never makes it longer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "FuzzLines.h"
#include "collection/PrefListValue.h"
#include "platform/system/PieceSearch.h"
#include "platform/system/Scheduler.h"
#include "platform/system/Streams.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const QByteArray kKey = "prefFolderPath";

QByteArray WholeLineValue(const std::vector<QByteArray>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!QString::fromUtf8(lines[i]).contains(QString::fromLatin1(kKey), Qt::CaseInsensitive)) continue;
    if (i + 1 == lines.size() || lines[i + 1].size() > PrefListValue::kMaxLineBytes) return {};
    const QByteArray& line = lines[i + 1];
    const qsizetype open = line.indexOf("<string>");
    if (open < 0) return {};
    const qsizetype start = open + 8;
    const qsizetype close = line.indexOf("</string>", start);
    return close < 0 ? line.mid(start) : line.mid(start, close - start);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitScheduler();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<QByteArray> lines = fuzzlines::Lines(text);
  platform::TextInputStream stream(text);
  const QByteArray value = PrefListValue::ValueAfterKey(stream, kKey);
  Require(value == WholeLineValue(lines));

  const qsizetype pieceBytes = text.isEmpty() ? 1 : 1 + static_cast<unsigned char>(text.back()) % 16;
  auto holdsKey = platform::PieceSearch::IgnoringCase(kKey);
  for (const QByteArray& line : lines) {
    holdsKey.Reset();
    fuzzlines::InPieces(line, pieceBytes, [&](QByteArrayView piece) { holdsKey.Feed(piece); });
    Require(holdsKey.Found() == QString::fromUtf8(line).contains(QString::fromLatin1(kKey), Qt::CaseInsensitive));
  }

  Require(PrefListValue::DecodeXmlText(value).size() <= value.size());
  Require(PrefListValue::DecodeXmlText(text).size() <= text.size());
  return 0;
}
