#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>
#include <utility>

#include "platform/ui/Application.h"

namespace platform {

namespace {

// Texts that Qt 6 asks for under a context that Debian's Japanese translation of Qt does not have: the
// kinds the folder chooser shows for a folder, a drive, a link and anything else, which moved there from the
// chooser's own context. Qt's translation answers first wherever it has a text.
class MissingQtTexts : public QTranslator {
 public:
  bool isEmpty() const override { return false; }

  // Qt asks from its folder-reading thread as well: the table is only read.
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    static constexpr std::pair<const char*, const char*> kFileKinds[] = {
        {"Folder", "フォルダ"}, {"Drive", "ドライブ"}, {"Shortcut", "ショートカット"}, {"Unknown", "不明"}};
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    for (const auto& [source, text] : kFileKinds) {
      if (qstrcmp(sourceText, source) == 0) return QString::fromUtf8(text);
    }
    return {};
  }
};

// Owned by the Qt application object, so it goes with it.
void Install(std::unique_ptr<QTranslator> translator, QPointer<QTranslator>& installed) {
  translator->setParent(QCoreApplication::instance());
  QCoreApplication::installTranslator(translator.get());
  installed = translator.release();
}

}  // namespace

bool UseJapaneseQtTexts() {
  // The later a translator is installed, the earlier it is asked.
  static QPointer<QTranslator> missing;
  if (!missing) Install(std::make_unique<MissingQtTexts>(), missing);
  static QPointer<QTranslator> installed;
  if (installed) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  Install(std::move(translator), installed);
  return true;
}

}  // namespace platform
