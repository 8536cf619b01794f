#include "shared/Globals.h"

namespace Globals {

std::vector<platform::Dictionary> gItem;
bool gBigSur = false;
bool gTahoe = false;

namespace {

// The decimal number at the start of a field, truncated toward zero; 0 when it does not start with one.
int LeadingNumber(const QString& field) {
  qsizetype end = 0;
  while (end < field.size() && field[end].isDigit() && field[end].unicode() < 0x80) ++end;
  if (end == 0) return 0;
  // Leading zeros are skipped before the cap, so that "0000000026" still reads 26.
  qsizetype start = 0;
  while (start < end && field[start] == QLatin1Char('0')) ++start;
  if (start == end) return 0;
  bool ok = false;
  const int value = field.mid(start, std::min<qsizetype>(end - start, 6)).toInt(&ok);
  return ok ? value : 0;
}

// This system keeps no product version of the desktop the flags are named after, so they stay false.
QString SystemProductVersion() { return {}; }

}  // namespace

int gOSVersionNumber(const QString& productVersion) {
  const QStringList fields = productVersion.split(QLatin1Char('.'));
  const int major = LeadingNumber(fields.value(0));
  const int minor = LeadingNumber(fields.value(1));
  return major * 100 + minor;
}

void gChkOSVerText(const QString& productVersion) {
  const int version = gOSVersionNumber(productVersion);
  if (version >= 1016) gBigSur = true;
  if (version >= 2600) gTahoe = true;
}

void gChkOSVer() { gChkOSVerText(SystemProductVersion()); }

}  // namespace Globals
