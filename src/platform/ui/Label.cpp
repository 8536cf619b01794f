#include "platform/ui/Label.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QTimer>

#include "platform/system/Scheduler.h"
#include "platform/ui/LeafAccessible.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

const char* const kStatusLineProperty = "tavonStatusLine";
// A text told to assistive technology that the line does not show.
const char* const kUnshownNoticeProperty = "tavonUnshownNotice";

QString UnshownNotice(const QLabel* label) { return label->property(kUnshownNoticeProperty).toString(); }

// The status line's one notice: what it says now. Screen readers speak a notice when it is shown.
class StatusNotice : public LeafAccessible {
 public:
  explicit StatusNotice(QLabel* label) : label_(label) {}

  bool isValid() const override { return !label_.isNull(); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(label_.data()); }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !label_) return QString();
    const QString unshown = UnshownNotice(label_);
    return unshown.isEmpty() ? label_->text() : unshown;
  }
  QRect rect() const override { return label_ ? QRect(label_->mapToGlobal(QPoint(0, 0)), label_->size()) : QRect(); }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    if (!label_ || (!label_->isVisible() && UnshownNotice(label_).isEmpty())) state.invisible = true;
    return state;
  }

 private:
  QPointer<QLabel> label_;
};

class StatusLineAccessible : public QAccessibleWidget {
 public:
  explicit StatusLineAccessible(QLabel* label)
      : QAccessibleWidget(label, QAccessible::StatusBar),
        notice_(QAccessible::registerAccessibleInterface(new StatusNotice(label))) {}
  ~StatusLineAccessible() override { QAccessible::deleteAccessibleInterface(notice_); }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override { return index == 0 ? Notice() : nullptr; }
  int indexOfChild(const QAccessibleInterface* child) const override { return child == Notice() ? 0 : -1; }

  QAccessibleInterface* Notice() const { return QAccessible::accessibleInterface(notice_); }

 private:
  QAccessible::Id notice_;
};

QAccessibleInterface* StatusLineFactory(const QString&, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (label == nullptr || !label->property(kStatusLineProperty).toBool()) return nullptr;
  return new StatusLineAccessible(label);
}

}  // namespace

Label::Label(Window& window, int left, int top, int width, int height)
    : WindowLabel(window, left, top, width, height), design_(window.Width(), window.Height()) {}

void Label::SetText(const QString& text) {
  const bool changed = Text() != text;
  WindowLabel::SetText(text);
  if (changed) {
    NativeHandle()->setProperty(kUnshownNoticeProperty, QVariant());
    QueueAnnouncement();
  }
}

void Label::SetVisible(bool visible) {
  AssertMainThread("Label::SetVisible");
  const bool shown = visible && NativeHandle()->isHidden();
  NativeHandle()->setVisible(visible);
  if (shown) {
    NativeHandle()->setProperty(kUnshownNoticeProperty, QVariant());
    QueueAnnouncement();
  }
}

void Label::Announce(const QString& text) {
  AssertMainThread("Label::Announce");
  NativeHandle()->setProperty(kUnshownNoticeProperty, text);
  QueueAnnouncement();
}

bool Label::Visible() const {
  AssertMainThread("Label::Visible");
  return !NativeHandle()->isHidden();
}

void Label::LockEdges(LockedEdges edges) {
  AssertMainThread("Label::LockEdges");
  platform::LockEdges(NativeHandle(), design_, edges);
}

void Label::AnnounceChanges() {
  AssertMainThread("Label::AnnounceChanges");
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&StatusLineFactory);
    return true;
  }();
  (void)factoryInstalled;
  announces_ = true;
  NativeHandle()->setProperty(kStatusLineProperty, true);
}

void Label::QueueAnnouncement() {
  if (!announces_ || announcementQueued_) return;
  announcementQueued_ = true;
  // After the handler that made the change has finished, so that showing the line and setting its text
  // make one notice of the text it then holds.
  // The label's widget is the timer's context: it goes with the label, and the call with it.
  QTimer::singleShot(0, NativeHandle(), [this] {
    announcementQueued_ = false;
    QLabel* label = NativeHandle();
    if (!QAccessible::isActive()) return;
    auto* line = dynamic_cast<StatusLineAccessible*>(QAccessible::queryAccessibleInterface(label));
    QAccessibleInterface* notice = line != nullptr ? line->Notice() : nullptr;
    if (notice == nullptr) return;
    // A screen reader keeps the name it once read of an object until it is told that the name changed; told
    // only that the notice is shown, it would speak the text it read the first time.
    QAccessibleEvent renamed(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    const bool unshown = !UnshownNotice(label).isEmpty();
    if (!unshown && (!label->isVisibleTo(label->window()) || label->text().isEmpty())) return;
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  });
}

}  // namespace platform
