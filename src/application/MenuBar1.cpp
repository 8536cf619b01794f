/*
 * Fills the one menu bar with its File, Edit and Help menus, each built by its own Untitled
 * method, which appends the top menu and then finds it by name to append its items. MakeItem gives
 * every item auto-enable and the name that Startup binds menu handlers to. It sets a shortcut only
 * on an item that is no separator. Instance makes the bar on first use.
 */
#include "application/MenuBar1.h"

#include <memory>

namespace {

using platform::MenuItemKind;

std::unique_ptr<platform::MenuItem> MakeItem(const QString& name, const QString& text, const QString& shortcut = {},
                                             MenuItemKind kind = MenuItemKind::Plain, bool visible = true) {
  auto item = std::make_unique<platform::MenuItem>(kind);
  item->SetName(name);
  item->SetAutoEnable(true);
  item->SetText(text);
  item->SetVisible(visible);
  // A separator gets no shortcut, whatever is passed in.
  if (!item->IsSeparator()) item->SetShortcut(shortcut);
  return item;
}

}  // namespace

// The bar's menus come in this call order, File, Edit, Help; each method appends its own top menu
// before it looks that menu up.
MenuBar1::MenuBar1() {
  Untitled0();
  Untitled1();
  Untitled2();
}

MenuBar1& MenuBar1::Instance() {
  // Lives until the process ends, past the Qt application object, so it is never destroyed.
  static MenuBar1* bar = new MenuBar1();
  return *bar;
}

void MenuBar1::Untitled0() {
  Append(MakeItem(QStringLiteral("FileMenu"), QStringLiteral("ファイル")));
  // Quit is built hidden (the last argument is false) with the Quit kind; FileMenu must already be
  // appended, since Find looks it up by name.
  Find(QStringLiteral("FileMenu"))
      ->Append(MakeItem(QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Cmd+Q"),
                        MenuItemKind::Quit, false));
}

void MenuBar1::Untitled1() {
  Append(MakeItem(QStringLiteral("EditMenu"), QStringLiteral("編集")));
  const auto add = [this](std::unique_ptr<platform::MenuItem> item) {
    Find(QStringLiteral("EditMenu"))->Append(std::move(item));
  };
  add(MakeItem(QStringLiteral("EditUndo"), QStringLiteral("取り消す"), QStringLiteral("Cmd+Z")));
  add(MakeItem(QStringLiteral("EditRedo"), QStringLiteral("やり直す"), QStringLiteral("Cmd+Shift+Z")));
  add(MakeItem(QStringLiteral("UntitledMenu1"), QStringLiteral("-")));
  add(MakeItem(QStringLiteral("EditCut"), QStringLiteral("カット"), QStringLiteral("Cmd+X")));
  add(MakeItem(QStringLiteral("EditCopy"), QStringLiteral("コピー"), QStringLiteral("Cmd+C")));
  add(MakeItem(QStringLiteral("EditPaste"), QStringLiteral("ペースト"), QStringLiteral("Cmd+V")));
  add(MakeItem(QStringLiteral("EditClear"), QStringLiteral("削除")));
  add(MakeItem(QStringLiteral("UntitledMenu0"), QStringLiteral("-")));
  add(MakeItem(QStringLiteral("EditSelectAll"), QStringLiteral("すべてを選択"), QStringLiteral("Cmd+A")));
  // The About item is appended under the Edit menu but carries the ApplicationMenu kind; its name
  // ApplicationAbout is the one Startup binds the About handler to.
  add(MakeItem(QStringLiteral("ApplicationAbout"), kAboutItemText, {}, MenuItemKind::ApplicationMenu));
}

void MenuBar1::Untitled2() {
  Append(MakeItem(QStringLiteral("HelpMenu"), QStringLiteral("ヘルプ")));
  const auto add = [this](std::unique_ptr<platform::MenuItem> item) {
    Find(QStringLiteral("HelpMenu"))->Append(std::move(item));
  };
  // HelpHome, HelpReadMe and HelpManual are the names Startup binds handlers to; renaming one here
  // leaves its handler unbound.
  add(MakeItem(QStringLiteral("HelpHome"), QStringLiteral("ホームページに接続...")));
  add(MakeItem(QStringLiteral("UntitledSeparator"), QStringLiteral("-")));
  add(MakeItem(QStringLiteral("HelpReadMe"), QStringLiteral("お読み下さい")));
  add(MakeItem(QStringLiteral("HelpManual"), QStringLiteral("簡易マニュアル")));
}
