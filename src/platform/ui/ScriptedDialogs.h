#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "platform/ui/Dialogs.h"

class QWidget;

namespace platform {

// A dialog service that answers from a script instead of a user, and records what was asked of it. As a shown
// dialog does, it takes the keyboard from the active window while it answers.
// Like the real one it may only be called on the main thread.
class ScriptedDialogs : public DialogService {
 public:
  enum class Kind { MessageDialog, MessageBox, SelectFolder, Beep };

  // One call to the service, in the order they came.
  struct Event {
    Kind kind = Kind::Beep;
    QWidget* parent = nullptr;
    MessageDialogSpec spec;                    // MessageDialog
    DialogButton answer = DialogButton::None;  // MessageDialog
    QString text;                              // MessageBox: its text; SelectFolder: the prompt
    std::optional<FolderItem> initial;         // SelectFolder
    std::optional<FolderItem> chosen;          // SelectFolder
  };

  // Answers for the next message dialogs, first queued first used. A dialog with no answer left ends with
  // no button; a queued button that the dialog does not show cannot be pressed, so it too gives None.
  void QueueAnswer(DialogButton button) { answers_.push_back(button); }
  // Answers for the next folder choices; with none left, or a none queued, the choice is cancelled.
  void QueueFolder(std::optional<FolderItem> folder) { folders_.push_back(std::move(folder)); }

  const std::vector<Event>& Events() const { return events_; }
  std::vector<Event> EventsOf(Kind kind) const;
  // The texts of the message boxes shown, in order.
  std::vector<QString> Messages() const;
  int BeepCount() const;
  void ClearEvents() { events_.clear(); }

  DialogButton ShowMessageDialog(QWidget* parent, const MessageDialogSpec& spec) override;
  void MessageBox(const QString& text) override;
  std::optional<FolderItem> SelectFolder(QWidget* parent, const QString& prompt,
                                         const std::optional<FolderItem>& initial) override;
  void Beep() override;

 private:
  std::deque<DialogButton> answers_;
  std::deque<std::optional<FolderItem>> folders_;
  std::vector<Event> events_;
};

// Installs a scripted service for the life of the object and puts the Qt one back afterwards.
class ScopedScriptedDialogs {
 public:
  ScopedScriptedDialogs();
  ~ScopedScriptedDialogs();
  ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
  ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

  ScriptedDialogs& operator*() const { return *service_; }
  ScriptedDialogs* operator->() const { return service_; }

 private:
  ScriptedDialogs* service_;
};

}  // namespace platform
