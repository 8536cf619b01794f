#pragma once

#include <QString>
#include <optional>

// Texts and small helpers that the main window's files share.
namespace Window1Texts {

inline const QString kAutoItem = QStringLiteral("AutoItem");
inline const QString kFindItem = QStringLiteral("FindItem");
inline const QString kKillAuto = QStringLiteral("killAuto");
inline const QString kKillFind = QStringLiteral("killFind");

// What assistive technology calls the result list and the progress wheel.
inline const QString kResultListName = QStringLiteral("結果の一覧");
inline const QString kProgressName = QStringLiteral("進行状況");

inline const QString kStopped = QStringLiteral("処理が中止されました。");
// Told to assistive technology, not shown, when a removal ends with nothing to report.
inline const QString kRemovalEnded = QStringLiteral("ゴミ箱への移動が終わりました。");
inline const QString kCancel = QStringLiteral("キャンセル");

// "Finderに表示" when neither the file manager nor an opener could show the folder that holds the item.
inline QString NothingCouldShow(const QString& folder) {
  return QStringLiteral("「") + folder +
         QStringLiteral("」を表示できませんでした。フォルダを表示できるアプリケーションが見つかりません。");
}

// The keys of a removal record (DelItemEntry): the item's path as the Trash script takes it ("/" after a
// folder), and where the item lay when it was judged for removal.
inline const QString kDelItemPath = QStringLiteral("Path");
inline const QString kDelItemLocation = QStringLiteral("Location");

// Why a checked item stayed in place, in the report at the end of a removal.
inline const QString kRefusedProtected = QStringLiteral("保護された場所なので移動しません。");
inline const QString kRefusedHolds = QStringLiteral("チェックされていない項目を含むので移動しません。");
inline const QString kRefusedChanged = QStringLiteral("一覧に載せた後に場所が変わったので移動しません。");
// Why a user-dirs file is not trusted, as the removal's report and the collection's problem lines say it.
inline const QString kUserDirsUntrusted = QStringLiteral(
    "ユーザフォルダの設定ファイル（user-dirs.dirs）が信頼できない（通常のファイルでない、大きすぎる、"
    "または値がパスの長さを超える）ので");
inline const QString kRefusedUserDirs = kUserDirsUntrusted + QStringLiteral("移動しません。");
// The same, once in a collection's problem lines.
inline const QString kUserDirsNotListed = kUserDirsUntrusted + QStringLiteral("、項目を一覧に載せません。");
// The document folders that a product's preference file names and that exist, but are not listed: after the
// missing ones in the collection's problem dialog, under their own heading, each with why.
inline const QString kHeldMessage =
    QStringLiteral("初期設定ファイルで指定されている次のアイテムは見つかりましたが、一覧に載せませんでした。");
inline const QString kHeldProtected = QStringLiteral(
    "保護された場所（ホームフォルダ、書類やデスクトップなどのユーザフォルダ、"
    "システムフォルダ）なので一覧に載せません。");
inline const QString kHeldUserDirs = kUserDirsUntrusted + QStringLiteral("一覧に載せません。");
// A removal that an error ended: the item it was at, and every one it had not reached.
inline QString RefusedAfterError(const QString& error) {
  return QStringLiteral("エラーが起きて移動を中止したので移動しません（%1）。").arg(error);
}

// Why the Trash script left an item in place, by its exit status: its own (2 to 6), the runner's for a shell
// that could not start (127) or a run ended by a signal (128 and the signal: the time limit's among them).
inline QString NotMovedReason(int status) {
  switch (status) {
    case 2:
      return QStringLiteral("項目が見つからないか、移動できない場所を指しているので移動しません。");
    case 3:
      return kRefusedChanged;
    case 4:
      return QStringLiteral(
          "ゴミ箱が受け付けなかったので移動しません（ディスクがいっぱいか、ゴミ箱に書き込めません）。");
    case 5:
      return QStringLiteral(
          "項目のあるフォルダを変更できないので移動しません（フォルダに書き込む権限がないか、"
          "他のユーザのフォルダです）。");
    case 6:
      return QStringLiteral(
          "項目そのものを変更できないので移動しません（書き込む権限のないフォルダか、変更不可または追加のみの属性が"
          "付いています）。");
    case 127:
      return QStringLiteral("ゴミ箱に移動する処理を開始できなかったので移動しません。");
    default:
      break;
  }
  if (status > 128) {
    return QStringLiteral("ゴミ箱に移動する処理が途中で打ち切られました。項目は元の場所かゴミ箱のどちらかにあります。");
  }
  return QStringLiteral("ゴミ箱に移動できませんでした（終了コード %1）。").arg(status);
}

// Texts compare without regard to case, as everywhere in the system.
inline bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

inline bool IsStopMark(const QString& mode) { return SameText(mode, kKillAuto) || SameText(mode, kKillFind); }

// An index read back from a list cell or an index list: decimal digits as the system writes them (no
// sign, blank or leading zero) and small enough to index an array; anything else names no item.
inline std::optional<qint64> ParseIndex(QStringView text) {
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  if (text.size() > 1 && text.front() == QLatin1Char('0')) return std::nullopt;
  qint64 value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

}  // namespace Window1Texts
