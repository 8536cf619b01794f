#include <QUrl>

#include "application/App.h"
#include "application/BundleFiles.h"
#include "platform/system/Bundle.h"
#include "platform/system/SpecialFolders.h"
#include "platform/system/Streams.h"
#include "platform/toolbar/ToolbarAutosave.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"
#include "shared/Globals.h"
#include "shared/RemovalGuard.h"

namespace {

// The setting in the bundle's Resources folder that holds the home page's address.
const QString kHomePageSetting = QStringLiteral("HomePage.txt");

void OpenHelpDocument(const QString& bundleName, const QString& defaultFolderName) {
  auto document = BundleFiles::LocalizedFile(bundleName);
  if (!document) document = BundleFiles::DefaultFolderFile(defaultFolderName);
  if (!document) return;
  const QString shown = document->Name();
  platform::OpenDocument(*document, [shown] {
    platform::MsgBox(QStringLiteral("「") + shown +
                     QStringLiteral("」を開けませんでした。このファイルを開けるアプリケーションが見つかりません。"));
  });
}

}  // namespace

void App::LaunchReadme() { OpenHelpDocument(QStringLiteral("お読み下さい.rtf"), QStringLiteral("readme.rtf")); }

void App::LaunchManual() { OpenHelpDocument(QStringLiteral("簡易マニュアル.rtf"), QStringLiteral("manual.rtf")); }

QString App::HomePageSetting() {
  const auto resources = BundleFiles::ResourcesFolder();
  const auto setting = resources ? resources->Child(kHomePageSetting) : std::nullopt;
  if (!setting) return {};
  const auto bytes = platform::ReadRegularFile(*setting, 4096);
  if (!bytes) return {};
  const QString text = QString::fromUtf8(bytes->split('\n').value(0)).trimmed();
  // A control character could make the question show something else than the text holds.
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return {};
  }
  return text;
}

std::optional<QString> App::HomePageAddress() {
  const QString address = HomePageSetting();
  for (const QChar c : address) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return std::nullopt;
  }
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      url.host().isEmpty()) {
    return std::nullopt;
  }
  return address;
}

// The question comes first whatever the setting holds; only a valid http or https address is opened.
void App::ConnectHP() {
  const QString shown = HomePageSetting();
  const auto address = HomePageAddress();
  platform::Window* window = MainWindow();
  const int answer = Globals::gCautionDlg(
      window != nullptr ? window->NativeHandle() : nullptr, true, 2, QString(), QStringLiteral("キャンセル"),
      QStringLiteral("接続する"), QStringLiteral("アンインストーラーのホームページに接続しますか？"),
      QStringLiteral("ブラウザを起動して、") + shown + QStringLiteral(" にアクセスします。"));
  if (answer != 2 || !address) return;
  const QString opened = *address;
  platform::OpenURL(QUrl(opened, QUrl::StrictMode), [opened] {
    platform::MsgBox(opened + QStringLiteral(" を開けませんでした。ブラウザが見つかりません。"));
  });
}

std::optional<platform::FolderItem> App::OwnBundle() { return platform::OwnBundleFolder(); }

void App::Uninstall() {
  if (uninstalled_) return;
  // Outside a real bundle there is nothing of the application's own to remove, and a path three levels
  // up could name any folder of the user's.
  const auto bundle = OwnBundle();
  if (!bundle) return;
  uninstalled_ = true;
  QString preferenceFile;
  // The file at that very path, a link as the link: a child by name would be where a link leads.
  const auto file = platform::ApplicationPreferencesFile();
  if (file && file->Exists() && !RemovalGuard(RemovalGuard::Folders::Fresh).Covers(*file)) {
    preferenceFile = file->NativePath();
  }
  Globals::gShellAppleScript(QStringLiteral("deleteMyself"), bundle->NativePath(), preferenceFile);
}
