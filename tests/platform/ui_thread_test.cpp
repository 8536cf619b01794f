// Every user-interface call of the platform layer made on a worker raises the thread error, before it
// touches anything: the controls, the window, the menus, the application object and the toolbar.

#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "mainwindow/CocoaToolBar.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/toolbar/ObjcAppKit.h"
#include "platform/toolbar/ToolbarView.h"
#include "platform/ui/Application.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ProgressWheel.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Window.h"
#include "support/TempTree.h"
#include "support/Workers.h"

namespace {

using platform::objc::Id;
using platform::objc::Send;

// what is the name reported back when the call is accepted.
struct Call {
  const char* what;
  std::function<void()> call;
};

// Runs each call on a worker of the scheduler; answers those that did not raise the thread error.
std::vector<std::string> CallsAcceptedOnAWorker(const std::vector<Call>& calls) {
  // accepted is filled only on the worker. Join finishes the worker before the vector is returned,
  // so the main thread never reads it while it is being written.
  std::vector<std::string> accepted;
  auto worker = std::make_shared<testing_support::FunctionThread>([&] {
    for (const Call& c : calls) {
      try {
        // Calls run in list order. A call counts as accepted only if it returns, and the thread
        // error is swallowed so the rest of the list still runs.
        c.call();
        accepted.emplace_back(c.what);
      } catch (const platform::ThreadAccessingUIException&) {
      }
    }
  });
  worker->Run();
  worker->Join();
  return accepted;
}

class UiThreadTest : public ::testing::Test {
 protected:
  // CocoaToolBar's test state is reset before and after each test. The executable points at the
  // test bundle for the test's duration and is unset in the destructor.
  UiThreadTest() : home_(tree_) {
    CocoaToolBar::ResetForTesting();
    platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  }
  ~UiThreadTest() override {
    platform::SetExecutableFileForTesting(std::nullopt);
    CocoaToolBar::ResetForTesting();
  }

  // tree_ is declared before home_, so the tree exists before the home is pointed into it.
  testing_support::TempTree tree_;
  testing_support::ScopedHome home_;
};

TEST_F(UiThreadTest, EveryControlAndWindowCallRaisesOnAWorker) {
  // Every object is built on the main thread, so only the calls below run on the worker.
  platform::Window window;
  window.SetSize(400, 300);
  platform::Label label(window, 10, 10, 100, 20);
  platform::CheckBox box(window, 10, 40, 100, 20);
  platform::ProgressWheel wheel(window, 10, 70, 16, 16);
  platform::Timer timer(100);
  // The label's text before the worker tries to change it, to show afterwards that nothing
  // changed.
  const QString before = label.Text();

  // Constructions are listed too, so building a Label or a Window on a worker must raise as well.
  const std::vector<Call> calls = {
      {"WindowLabel::SetText", [&] { label.SetText(QStringLiteral("from a worker")); }},
      {"WindowLabel::Text", [&] { label.Text(); }},
      {"WindowLabel::SetFontSize", [&] { label.SetFontSize(9); }},
      {"WindowLabel::SetBold", [&] { label.SetBold(true); }},
      {"WindowLabel::SetEnabled", [&] { label.SetEnabled(false); }},
      {"WindowLabel::SetTextColor", [&] { label.SetTextColor(Qt::red); }},
      {"WindowLabel::NativeHandle", [&] { label.NativeHandle(); }},
      {"Label::SetVisible", [&] { label.SetVisible(false); }},
      {"Label::Visible", [&] { label.Visible(); }},
      {"Label::LockEdges", [&] { label.LockEdges({}); }},
      {"new Label", [&] { platform::Label another(window, 0, 0, 10, 10); }},
      {"CheckBox::SetValue", [&] { box.SetValue(true); }},
      {"CheckBox::Value", [&] { box.Value(); }},
      {"CheckBox::SetCaption", [&] { box.SetCaption(QStringLiteral("x")); }},
      {"CheckBox::OnAction", [&] { box.OnAction(nullptr); }},
      {"ProgressWheel::SetVisible", [&] { wheel.SetVisible(true); }},
      {"ProgressWheel::Visible", [&] { wheel.Visible(); }},
      {"Timer::SetPeriod", [&] { timer.SetPeriod(5); }},
      {"Timer::Period", [&] { timer.Period(); }},
      {"Window::SetTitle", [&] { window.SetTitle(QStringLiteral("x")); }},
      {"Window::Title", [&] { window.Title(); }},
      {"Window::SetSize", [&] { window.SetSize(10, 10); }},
      {"Window::Width", [&] { window.Width(); }},
      {"Window::Show", [&] { window.Show(); }},
      {"Window::Hide", [&] { window.Hide(); }},
      {"Window::Content", [&] { window.Content(); }},
      {"Window::IsVisible", [&] { window.IsVisible(); }},
      {"new Window", [&] { platform::Window another; }},
      {"Graphics::FillRect",
       [&] {
         // The image and the painter are made on the worker itself, so the raise has to come from
         // Graphics.
         QImage image(4, 4, QImage::Format_ARGB32);
         QPainter painter(&image);
         platform::Graphics graphics(painter, image.rect());
         graphics.FillRect(0, 0, 2, 2);
       }},
  };
  // An empty list means every call raised. The checks after it show that the values set on the
  // main thread survived.
  EXPECT_EQ(CallsAcceptedOnAWorker(calls), std::vector<std::string>{});
  EXPECT_EQ(label.Text(), before);
  EXPECT_EQ(window.Width(), 400);
  EXPECT_FALSE(box.Value());

  // The one call a worker may make: setting a timer, which fires on the main thread.
  EXPECT_EQ(CallsAcceptedOnAWorker({{"Timer::SetMode", [&] { timer.SetMode(platform::TimerMode::Off); }}}),
            std::vector<std::string>{"Timer::SetMode"});
}

TEST_F(UiThreadTest, MenusTheApplicationAndTheToolbarRaiseOnAWorker) {
  platform::Application app;
  platform::MenuBar bar;
  auto menu = std::make_unique<platform::MenuItem>();
  menu->SetName(QStringLiteral("FileMenu"));
  // Only the owning pointer moves into the bar, so item keeps pointing at the menu object itself.
  platform::MenuItem* item = menu.get();
  bar.Append(std::move(menu));
  platform::Window window;
  window.Show();
  // The CocoaToolBar is a temporary, and the test then reaches the toolbar through the window's
  // native handle.
  CocoaToolBar(
      window, [](const Id&) {}, [](const Id&) { return true; });
  const Id toolbar = Send(platform::objc::WindowHandle(window), "toolbar").ToId();
  auto& native = platform::objc::Self<platform::objc::ToolbarObject>(toolbar);
  // The item count read here on the main thread is compared again after the worker's attempts.
  const int items = static_cast<int>(native.Items().size());
  platform::ToolbarView* view = native.View();
  platform::Label label(window, 0, 0, 10, 10);
  ASSERT_NE(view, nullptr);

  // Several of these calls would change state if accepted: removing item 0, setting display mode 2
  // or 3, quitting, and installing the menu bar.
  const std::vector<Call> calls = {
      {"MenuItem::SetText", [&] { item->SetText(QStringLiteral("x")); }},
      {"MenuItem::Name", [&] { item->Name(); }},
      {"MenuItem::SetEnabled", [&] { item->SetEnabled(false); }},
      {"MenuItem::Append", [&] { item->Append(nullptr); }},
      {"new MenuItem", [&] { platform::MenuItem another; }},
      {"MenuBar::Find", [&] { bar.Find(QStringLiteral("FileMenu")); }},
      {"MenuBar::Count", [&] { bar.Count(); }},
      {"Application::SetMenuBar", [&] { app.SetMenuBar(&bar); }},
      {"Application::MainWindow", [&] { app.MainWindow(); }},
      {"Application::AddMenuHandler", [&] { app.AddMenuHandler(QStringLiteral("x"), [] { return true; }); }},
      {"Application::Quit", [&] { app.Quit(); }},
      {"OpenURL", [&] { platform::OpenURL(QUrl(QStringLiteral("https://example.invalid/"))); }},
      {"LockEdges",
       [&] {
         platform::LockEdges(label.NativeHandle(), {10, 10}, {});
       }},
      {"objc::Send", [&] { Send(toolbar, "setDisplayMode:", {2}); }},
      {"WindowHandle", [&] { platform::objc::WindowHandle(window); }},
      {"ToolbarObject::RemoveItem", [&] { native.RemoveItem(0); }},
      {"ToolbarObject::SetDisplayMode", [&] { native.SetDisplayMode(3); }},
      {"ToolbarObject::View", [&] { native.View(); }},
      {"ToolbarView::Rebuild", [&] { view->Rebuild(); }},
      {"ToolbarView::ButtonFor", [&] { view->ButtonFor(native.Items().front()); }},
  };
  // After every call has raised, the toolbar still has its items and mode 1, the application is
  // not quitting, and no menu bar is set.
  EXPECT_EQ(CallsAcceptedOnAWorker(calls), std::vector<std::string>{});
  EXPECT_EQ(static_cast<int>(native.Items().size()), items);
  EXPECT_EQ(native.DisplayMode(), 1);
  EXPECT_FALSE(app.IsQuitting());
  EXPECT_EQ(app.GetMenuBar(), nullptr);
}

}  // namespace
