#include "application/AboutPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <utility>

#include "application/App.h"
#include "application/MenuBar1.h"

namespace {

AboutPanel*& Slot() {
  static AboutPanel* panel = nullptr;
  return panel;
}

// The names by which the panel and its texts are known to assistive technology's factory.
const QString kNativeName = QStringLiteral("AboutPanel");
const QString kTextName = QStringLiteral("AboutPanelText");

struct LabelSpec {
  int left, top, width, height;
  double fontSize;
  bool italic;
  bool multiline;
  bool enabled;
};

std::unique_ptr<platform::WindowLabel> MakeLabel(platform::Window& window, const LabelSpec& spec) {
  auto label = std::make_unique<platform::WindowLabel>(window, spec.left, spec.top, spec.width, spec.height);
  // Named first: assistive technology keeps the reading it made of a label when a change was first told.
  label->NativeHandle()->setObjectName(kTextName);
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

// The panel's labels top to bottom, as they are read.
QList<const QLabel*> TextsInReadingOrder(const QWidget* panel) {
  QList<const QLabel*> labels;
  for (const QLabel* label : panel->findChildren<QLabel*>()) {
    if (label->objectName() == kTextName && label->isVisibleTo(panel)) labels << label;
  }
  const auto place = [panel](const QLabel* label) {
    const QPoint at = label->mapTo(panel, QPoint(0, 0));
    return std::pair(at.y(), at.x());
  };
  std::stable_sort(labels.begin(), labels.end(), [&](const QLabel* a, const QLabel* b) { return place(a) < place(b); });
  return labels;
}

// Assistive technology sees the panel as the dialog it is, not as a main window, described by all that it
// says: its texts top to bottom, a line each, blank lines left out. A screen reader reads a dialog's
// description as it opens; left to itself, it would read only the labels it takes for prose (Orca those of
// three words or more), never the version.
class PanelAccessible : public QAccessibleWidget {
 public:
  explicit PanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Dialog) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Description || !widget()->accessibleDescription().isEmpty()) {
      return QAccessibleWidget::text(kind);
    }
    QStringList lines;
    for (const QLabel* label : TextsInReadingOrder(widget())) {
      for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) lines << line;
      }
    }
    return lines.join(QLatin1Char('\n'));
  }
};

// Each text still reads as the label it is, and says that it belongs to the panel: a screen reader then
// takes it for part of what the panel's description says rather than for a loose label to pick out.
class PanelText : public QAccessibleWidget {
 public:
  explicit PanelText(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<const QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match = QAccessible::AllRelations) const override {
    auto found = QAccessibleWidget::relations(match);
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(widget()->window());
    if ((match & QAccessible::Labelled) && panel != nullptr) found.append({panel, QAccessible::Labelled});
    return found;
  }
};

QAccessibleInterface* PanelAccessibleFactory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  if (object->objectName() == kNativeName) return new PanelAccessible(static_cast<QWidget*>(object));
  auto* label = qobject_cast<QLabel*>(object);
  if (label != nullptr && label->objectName() == kTextName) return new PanelText(label);
  return nullptr;
}

}  // namespace

AboutPanel::AboutPanel() : platform::Window(platform::WindowKind::Dialog) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&PanelAccessibleFactory);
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
