#include "platform/ui/Application.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <exception>

#include "platform/system/Scheduler.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

Application*& Current() {
  static Application* current = nullptr;
  return current;
}

std::function<bool(const QUrl&)>& DesktopOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

void RequestQuit() {
  if (Application* app = Application::Instance()) {
    app->Quit();
  } else {
    QCoreApplication::exit(0);
  }
}

// Qt's own quit requests (the session manager's, the platform's) take the application's one way to quit.
class QuitFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance()) return false;
    if (Application::Instance() == nullptr) return false;
    RequestQuit();
    return true;
  }
};

// Signals reach the event loop through a pipe: a handler may do nothing but write to it.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  if (::write(g_signalPipe[1], &byte, 1) < 0) {
  }
  errno = savedErrno;
}

std::unique_ptr<QObject> WatchQuitSignals() {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [] {
    char buffer[64];
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    RequestQuit();
  });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal while quitting takes the default action, so a hung quit can still be ended.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // A signal the starter chose to ignore (nohup, a background job) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  return notifier;
}

// Each modal window ends as its close box would end it: a dialog gives no answer.
void EndModalDialogs() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->isVisible() || !widget->isModal()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
      dialog->reject();
    } else {
      widget->close();
    }
  }
}

// Assistive technology names the application as its windows do, by the name shown to people; Qt's own interface
// for the application object would give the name that files are kept under.
class ShownNameApplication : public QAccessibleApplication {
 public:
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return QGuiApplication::applicationDisplayName();
    return QAccessibleApplication::text(kind);
  }
};

QAccessibleInterface* ApplicationAccessible(const QString&, QObject* object) {
  if (object == nullptr || object != QCoreApplication::instance()) return nullptr;
  return new ShownNameApplication;
}

}  // namespace

void NameApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("TAVON Uninstaller"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("TAVON アンインストーラー"));
  QAccessible::installFactory(&ApplicationAccessible);
}

void PreferJapaneseFont() {
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic", "VL Gothic"}) {
    const QString family = QString::fromLatin1(name);
    if (!families.contains(family)) continue;
    QFont font = QApplication::font();
    QStringList list = font.families();
    if (list.isEmpty()) list.append(font.family());
    if (!list.contains(family)) list.append(family);
    font.setFamilies(list);
    QApplication::setFont(font);
    return;
  }
}

Runtime::Runtime(int& argc, char** argv) {
  app_ = std::make_unique<QApplication>(argc, argv);
  NameApplication();
  // Only the application's own quit ends it, so the close event always runs.
  QApplication::setQuitOnLastWindowClosed(false);
  PreferJapaneseFont();
  UseJapaneseQtTexts();
  InitScheduler();
  signalWatch_ = WatchQuitSignals();
}

Runtime::~Runtime() {
  signalWatch_.reset();
  app_.reset();
}

Application::Application()
    : quitFilter_((AssertMainThread("Application"), std::make_unique<QuitFilter>())),
      laterContext_(std::make_unique<QObject>()) {
  Current() = this;
  if (QCoreApplication* core = QCoreApplication::instance()) core->installEventFilter(quitFilter_.get());
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(gui, &QGuiApplication::commitDataRequest, quitFilter_.get(),
                     [](QSessionManager&) { RequestQuit(); });
  }
}

Application::~Application() {
  if (Current() == this) Current() = nullptr;
}

Application* Application::Instance() { return Current(); }

void Application::SetVersion(const VersionData& version) {
  AssertMainThread("Application::SetVersion");
  version_ = version;
}
const VersionData& Application::Version() const {
  AssertMainThread("Application::Version");
  return version_;
}
MenuBar* Application::GetMenuBar() const {
  AssertMainThread("Application::GetMenuBar");
  return menuBar_;
}
const QStringList& Application::MenuHandlerNames() const {
  AssertMainThread("Application::MenuHandlerNames");
  return handlerOrder_;
}
void Application::SetMainWindow(Window* window) {
  AssertMainThread("Application::SetMainWindow");
  mainWindow_ = window;
}
Window* Application::MainWindow() const {
  AssertMainThread("Application::MainWindow");
  return mainWindow_;
}

void Application::SetMenuBar(MenuBar* bar) {
  AssertMainThread("Application::SetMenuBar");
  menuBar_ = bar;
  RefreshMenuStates();
}

void Application::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
  AssertMainThread("Application::AddMenuHandler");
  if (!handlers_.contains(itemName)) handlerOrder_.append(itemName);
  handlers_.insert(itemName, std::move(handler));
  RefreshMenuStates();
}

bool Application::HasMenuHandler(const QString& itemName) const {
  AssertMainThread("Application::HasMenuHandler");
  return handlers_.contains(itemName);
}

void Application::RefreshMenuStates() {
  if (menuBar_ != nullptr) menuBar_->RefreshEnabled();
}

template <typename Fn>
void Application::Guarded(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    ReportUnhandledError(QString::fromUtf8(error.what()));
  }
}

void Application::MenuItemChosen(const MenuItem& item) {
  AssertMainThread("MenuItemChosen");
  bool handled = false;
  const auto found = handlers_.constFind(item.Name());
  if (found != handlers_.constEnd()) {
    const std::function<bool()> handler = *found;
    Guarded([&] { handled = handler(); });
  }
  if (!handled && item.Kind() == MenuItemKind::Quit) Quit();
}

void Application::Open() {
  AssertMainThread("Application::Open");
  Guarded([this] { Event_Open(); });
}

int Application::Run(const std::function<void()>& lateStartup) {
  AssertMainThread("Application::Run");
  Open();
  if (!quitting_) Guarded(lateStartup);
  if (quitting_) return exitStatus_;
  const int status = QApplication::exec();
  if (!quitting_) {
    // The loop was ended some other way: the close event still runs once.
    quitting_ = true;
    exitStatus_ = status;
    Guarded([this] { Event_Close(); });
  }
  return exitStatus_;
}

bool Application::IsQuitting() const {
  AssertMainThread("Application::IsQuitting");
  return quitting_;
}

void Application::Quit(int exitStatus) {
  AssertMainThread("Quit");
  if (quitting_) return;
  if (ServingWorkerCall()) {
    // A worker waits for a handler further down this stack (its message on the screen, say), and the close
    // event waits for the workers: neither could go on. The modal dialogs end as if dismissed, and the
    // request comes again once that handler has returned, before the worker goes on.
    EndModalDialogs();
    RunAfterWorkerCall([exitStatus] {
      if (Application* app = Instance()) app->Quit(exitStatus);
    });
    return;
  }
  bool refused = false;
  Guarded([&] { refused = Event_CancelClose(); });
  if (refused || quitting_) return;
  quitting_ = true;
  exitStatus_ = exitStatus;
  Guarded([this] { Event_Close(); });
  QApplication::closeAllWindows();
  QCoreApplication::exit(exitStatus);
}

void Application::Later(std::function<void()> fn) {
  AssertMainThread("Application::Later");
  QMetaObject::invokeMethod(
      laterContext_.get(),
      [this, fn = std::move(fn)] {
        if (!quitting_) Guarded(fn);
      },
      Qt::QueuedConnection);
}

void Application::ReportUnhandledError(const QString& what) {
  MsgBox(QStringLiteral("予期しないエラーが発生しました。\n") + what);
}

void OpenURL(const QUrl& url, std::function<void()> onFailure) {
  AssertMainThread("OpenURL");
  const auto fail = [onFailure] {
    if (onFailure) onFailure();
  };
  if (const auto& opener = DesktopOpener()) {
    if (!opener(url)) fail();
    return;
  }
  // The desktop's opener is started as a child and its exit awaited without blocking: it may stay until
  // the application it chose ends. It fails when no application can take the address, which Qt's own
  // launcher would not report (it only knows whether the opener started).
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) fail();
    return;
  }
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(xdgOpen);
  process->setArguments({QString::fromLatin1(url.toEncoded())});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    fail();
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) fail();
    process->deleteLater();
  });
  process->start();
}

void OpenDocument(const FolderItem& item, std::function<void()> onFailure) {
  AssertMainThread("OpenDocument");
  // Percent-encoded bytes, so a name that is not UTF-8 still names the same file.
  OpenURL(QUrl::fromEncoded(QByteArrayLiteral("file://") + item.NativeBytes().toPercentEncoding("/")),
          std::move(onFailure));
}

void SetDesktopOpenerForTesting(std::function<bool(const QUrl&)> opener) { DesktopOpener() = std::move(opener); }

}  // namespace platform
