#include "application/AboutPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QWidget>
#include <QtGlobal>

#include "application/App.h"
#include "application/MenuBar1.h"

namespace {

AboutPanel*& Slot() {
  static AboutPanel* panel = nullptr;
  return panel;
}

struct LabelSpec {
  int left, top, width, height;
  double fontSize;
  bool italic;
  bool multiline;
  bool enabled;
};

std::unique_ptr<platform::WindowLabel> MakeLabel(platform::Window& window, const LabelSpec& spec) {
  auto label = std::make_unique<platform::WindowLabel>(window, spec.left, spec.top, spec.width, spec.height);
  label->SetFontSize(spec.fontSize);
  label->SetItalic(spec.italic);
  label->SetMultiline(spec.multiline);
  label->SetEnabled(spec.enabled);
  label->SetAlignment(platform::WindowLabel::Align::Center);
  label->SetTextColor(QColor(0x33, 0x33, 0x33));
  // Every text of the panel is fixed: each shows whole, in a smaller size where the installed font needs it.
  label->SetFitsFixedText(true);
  return label;
}

// Maker line, e-mail line, tool line and rights line, each followed by an empty line but the last.
QString AboutText() {
  return QStringLiteral("TAVON Software が作成しました。\n\n") +
         QStringLiteral("E-mail: support@tavon-software.example\n\n") + QStringLiteral("開発ツール: Qt ") +
         QString::fromLatin1(QT_VERSION_STR) + QStringLiteral("\n\n") +
         QStringLiteral("Copyright © 2008-2025 TAVON Software. All rights reserved.\n");
}

const QString kNativeName = QStringLiteral("AboutPanel");

// Escape, Return and Enter end the display as a click does, for those who do not use a mouse.
class PanelKeys : public QObject {
 public:
  explicit PanelKeys(AboutPanel& panel) : panel_(panel) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Escape:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        panel_.Hide();
        return true;
      default:
        return false;
    }
  }

 private:
  AboutPanel& panel_;
};

// Assistive technology sees the panel as the dialog it is, not as a main window.
QAccessibleInterface* PanelAccessible(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType() || object->objectName() != kNativeName) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

}  // namespace

AboutPanel::AboutPanel() : platform::Window(platform::WindowKind::Dialog) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&PanelAccessible);
    return true;
  }();
  (void)factoryInstalled;
  QWidget* native = NativeHandle();
  native->setObjectName(kNativeName);
  native->setAccessibleName(MenuBar1::kAboutItemText);
  keys_ = std::make_unique<PanelKeys>(*this);
  native->installEventFilter(keys_.get());
  Layout();
  CreateControls();
}

AboutPanel::~AboutPanel() {
  if (keys_) NativeHandle()->removeEventFilter(keys_.get());
}

AboutPanel& AboutPanel::Instance() {
  AboutPanel*& panel = Slot();
  if (panel == nullptr) panel = new AboutPanel();
  return *panel;
}

bool AboutPanel::Exists() { return Slot() != nullptr; }

void AboutPanel::ClosePanel() {
  AboutPanel*& panel = Slot();
  if (panel == nullptr) return;
  panel->Close();
  delete panel;
  panel = nullptr;
}

void AboutPanel::Layout() {
  SetTitle(QString());
  SetResizable(false);
  SetSize(420, 260);
}

void AboutPanel::CreateControls() {
  staticText2_ = MakeLabel(*this, {40, 142, 340, 110, 10, false, true, true});
  staticText1_ = MakeLabel(*this, {160, 102, 100, 15, 12, false, true, true});
  staticText3_ = MakeLabel(*this, {20, 25, 380, 50, 32, true, false, true});
  staticText3_->SetText(QStringLiteral("TAVON アンインストーラー"));
  staticText3_->SetTextColor(QColor(0x1f, 0x4e, 0x9c));
  staticText4_ = MakeLabel(*this, {140, 68, 140, 20, 10, true, false, false});
  staticText4_->SetText(QStringLiteral("Universal Application"));
}

bool AboutPanel::Event_MouseDown(int, int) {
  Hide();
  return false;
}

void App::ShowAboutPanel() {
  // The texts are fixed here; the version label does not follow the version data.
  AboutPanel::Instance().StaticText1().SetText(QStringLiteral("Ver. 1.0b10"));
  AboutPanel::Instance().StaticText4().SetText(QStringLiteral("Universal Application"));
  AboutPanel::Instance().StaticText2().SetText(AboutText());
  AboutPanel::Instance().ShowModal();
  AboutPanel::ClosePanel();
}
