// Placeholder until the dialog service lands.
#include "platform/Dialogs.h"

namespace platform {

namespace {
// Answers every request with nothing: a message reports no button, a folder request yields none,
// and boxes and beeps do nothing.
class NullDialogs : public DialogService {
 public:
  DialogButton ShowMessageDialog(QWidget*, const MessageDialogSpec&) override { return DialogButton::None; }
  void MessageBox(const QString&) override {}
  std::optional<FolderItem> SelectFolder(QWidget*, const QString&, const std::optional<FolderItem>&) override {
    return std::nullopt;
  }
  void Beep() override {}
};
// A function-local static, so the service exists on first use whatever the order of static setup;
// SetDialogService replaces the object that Dialogs returns from then on.
std::unique_ptr<DialogService>& Current() {
  static std::unique_ptr<DialogService> service = std::make_unique<NullDialogs>();
  return service;
}
}  // namespace

DialogService& Dialogs() { return *Current(); }
void SetDialogService(std::unique_ptr<DialogService> service) { Current() = std::move(service); }
std::unique_ptr<DialogService> MakeQtDialogService() { return std::make_unique<NullDialogs>(); }
void MsgBox(const QString& text) { Dialogs().MessageBox(text); }

}  // namespace platform
