#include "collection/KindCodes.h"
#include "collection/PrefListValue.h"
#include "collection/ScratchCopy.h"
#include "collection/Thread1.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/Streams.h"

namespace {

const QString kScratchFolderName = QStringLiteral("TAVON Uninstaller");
const QString kPreferenceListName = QStringLiteral("com.TAVONSoftwareJP.KwilletPlurex.plist");
const QByteArray kFolderKey = QByteArrayLiteral("prefFolderPath");

// The private scratch folder in the per-user temporary folder, made when missing.
std::optional<platform::FolderItem> ScratchFolder() {
  const auto temporary = platform::SpecialFolder(platform::SpecialFolderKind::Temporary);
  const auto scratch = temporary ? ScratchCopy::NameIn(*temporary, kScratchFolderName) : std::nullopt;
  return scratch ? platform::PrivateFolder(*scratch) : std::nullopt;
}

// The file URL under the key in the converted copy; none when the copy does not convert.
std::optional<platform::FolderItem> FolderInCopy(const platform::FolderItem& copy) {
  if (!copy.Exists() || !ScratchCopy::ConvertToXml(copy)) return std::nullopt;
  auto lines = platform::TextInputStream::Open(copy);
  if (!lines) return std::nullopt;
  lines->SetEncoding(platform::TextEncoding::UTF8());
  // The XML form writes "&" as "&amp;" and may write any character as a reference; the URL is the plain text.
  const QByteArray url = PrefListValue::DecodeXmlText(PrefListValue::ValueAfterKey(*lines, kFolderKey));
  if (url.isEmpty()) return std::nullopt;
  return platform::FolderItem::FromURL(QString::fromUtf8(url));
}

// The edition's document folder: the file URL that its preference list, converted to XML in a private copy,
// holds under the key. The copy goes once it has been read, or has failed to convert: a failed conversion may
// have left it as large as the converter was allowed to write.
std::optional<platform::FolderItem> FolderOfPreferenceList(const platform::FolderItem& scratch,
                                                           const platform::FolderItem& preferenceList) {
  if (!ScratchCopy::ClearName(scratch, kPreferenceListName)) return std::nullopt;
  const auto copy = ScratchCopy::CopyInto(preferenceList, scratch, kPreferenceListName);
  if (!copy) return std::nullopt;
  auto folder = FolderInCopy(*copy);
  ScratchCopy::ClearName(scratch, kPreferenceListName);
  return folder;
}

}  // namespace

QString Thread1::GetItemDocDQltPx(const QString& list) {
  // The scratch folder comes first, so that it is there even when the edition is not.
  const auto scratch = ScratchFolder();
  const auto preferences = FolderPref();
  const auto preferenceList = preferences ? preferences->Child(kPreferenceListName) : std::nullopt;
  if (!scratch || !preferenceList || !preferenceList->Exists()) return list;
  const auto folder = FolderOfPreferenceList(*scratch, *preferenceList);
  if (!folder || !folder->Exists()) return list;
  return Register(list, *folder, KindCodes::kDocuments);
}
