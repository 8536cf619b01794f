/*
 * Stands in for the dialog service: each call is answered from queues filled ahead of time and
 * logged as an Event in call order, which EventsOf, Messages and BeepCount later filter. Every
 * call first checks it is on the main thread, and all but Beep take the keyboard as a real dialog
 * would. ScopedScriptedDialogs installs one for its lifetime.
 */
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "platform/system/Scheduler.h"

namespace platform {

namespace {

// Action always counts as shown and None never does; Alternate and Cancel follow the spec's flags.
bool Shown(DialogButton button, const MessageDialogSpec& spec) {
  switch (button) {
    case DialogButton::Alternate:
      return spec.alternateVisible;
    case DialogButton::Cancel:
      return spec.cancelVisible;
    case DialogButton::Action:
      return true;
    case DialogButton::None:
      return false;
  }
  // Reached only when the button holds a value that none of the cases name.
  return false;
}

// A shown dialog has the keyboard while it is open, and the desktop gives it to no window when it goes. The
// script's answer does the same, so a caller that would leave the keyboard nowhere is found out.
void TakeKeyboard() {
  if (QApplication::activeWindow() == nullptr) return;
  // Activating a throwaway dialog and then clearing leaves no window active, as a closed dialog
  // would.
  QWidget standIn(nullptr, Qt::Dialog);
  QApplication::setActiveWindow(&standIn);
  QApplication::setActiveWindow(nullptr);
}

}  // namespace

std::vector<ScriptedDialogs::Event> ScriptedDialogs::EventsOf(Kind kind) const {
  std::vector<Event> found;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(found),
               [kind](const Event& event) { return event.kind == kind; });
  return found;
}

std::vector<QString> ScriptedDialogs::Messages() const {
  std::vector<QString> texts;
  for (const Event& event : EventsOf(Kind::MessageBox)) texts.push_back(event.text);
  return texts;
}

int ScriptedDialogs::BeepCount() const {
  return static_cast<int>(
      std::count_if(events_.begin(), events_.end(), [](const Event& event) { return event.kind == Kind::Beep; }));
}

DialogButton ScriptedDialogs::ShowMessageDialog(QWidget* parent, const MessageDialogSpec& spec) {
  AssertMainThread("ShowMessageDialog");
  TakeKeyboard();
  DialogButton answer = DialogButton::None;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  // For example, a queued Cancel with cancelVisible false is recorded and returned as None.
  if (!Shown(answer, spec)) answer = DialogButton::None;
  Event event;
  event.kind = Kind::MessageDialog;
  event.parent = parent;
  event.spec = spec;
  event.answer = answer;
  events_.push_back(std::move(event));
  return answer;
}

void ScriptedDialogs::MessageBox(const QString& text) {
  AssertMainThread("MessageBox");
  TakeKeyboard();
  Event event;
  event.kind = Kind::MessageBox;
  event.text = text;
  events_.push_back(std::move(event));
}

std::optional<FolderItem> ScriptedDialogs::SelectFolder(QWidget* parent, const QString& prompt,
                                                        const std::optional<FolderItem>& initial) {
  AssertMainThread("SelectFolder");
  TakeKeyboard();
  std::optional<FolderItem> chosen;
  // An empty queue leaves chosen empty, which the caller sees as a cancelled choice.
  if (!folders_.empty()) {
    chosen = std::move(folders_.front());
    folders_.pop_front();
  }
  Event event;
  event.kind = Kind::SelectFolder;
  event.parent = parent;
  event.text = prompt;
  event.initial = initial;
  event.chosen = chosen;
  events_.push_back(std::move(event));
  return chosen;
}

// Unlike the other calls, a beep does not take the keyboard.
void ScriptedDialogs::Beep() {
  AssertMainThread("Beep");
  Event event;
  event.kind = Kind::Beep;
  events_.push_back(std::move(event));
}

ScopedScriptedDialogs::ScopedScriptedDialogs() {
  auto service = std::make_unique<ScriptedDialogs>();
  // The pointer is taken before ownership moves away; operator* and operator-> reach the service
  // through it.
  service_ = service.get();
  SetDialogService(std::move(service));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { SetDialogService(MakeQtDialogService()); }

}  // namespace platform
