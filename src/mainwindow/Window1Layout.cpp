/*
 * Builds the main window: its one shared instance, the menu bar and size, and the controls that
 * the handlers in the other Window1 files reach through accessors. The constructor lays out the
 * window and then creates the controls. Event_Open finishes the setup through InitApp, which sets
 * the column widths, the toolbar and the starting enabled state. OpenMainWindow ties the instance
 * to quitting, so both workers are told to stop and the window goes while the application object
 * still exists.
 */
#include <QCoreApplication>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

#include "application/App.h"
#include "application/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Texts.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ProgressWheel.h"
#include "platform/ui/Timer.h"
#include "shared/Globals.h"

// Each control is owned here, so all of them go with the window's controls_. The accessors' raw
// pointers stay valid only as long as the window does.
struct Window1::Controls {
  std::unique_ptr<platform::ListBox> listbox1;
  std::unique_ptr<platform::ProgressWheel> progressWheel1;
  std::unique_ptr<platform::Label> staticText1;
  std::unique_ptr<platform::Timer> timer1;
  std::unique_ptr<platform::Timer> timer2;
  std::unique_ptr<platform::CheckBox> checkBox1;
};

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kTimerPeriodMs = 100;
constexpr double kFontSize = 12;

// Never destroyed with the process's statics: a window must go while the application object still
// exists, which the quit path sees to; a process that ends any other way leaves it alone.
std::shared_ptr<Window1>& TheInstance() {
  // A heap pointer that is never freed, so no static destructor runs on the shared_ptr at exit.
  static auto* instance = new std::shared_ptr<Window1>();
  return *instance;
}

}  // namespace

std::shared_ptr<Window1> Window1::Instance() {
  std::shared_ptr<Window1>& instance = TheInstance();
  // Only the first call creates the window and shows it. Later calls return the same window.
  if (!instance) {
    instance = std::make_shared<Window1>();
    instance->Show();
  }
  return instance;
}

// Drops the stored reference. A worker that still holds the window in pWin1 keeps it alive until
// that worker lets go.
void Window1::ResetInstance() { TheInstance().reset(); }

platform::Window* Window1::OpenMainWindow() {
  const std::shared_ptr<Window1> window = Instance();
  // The application's event loop has ended: the window goes while the application object is still there.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { ResetInstance(); });
  if (App* app = App::Instance()) {
    // Quitting stops both workers, and the application waits for them before the window goes.
    app->SetWorkerStopper([weak = std::weak_ptr<Window1>(window)] {
      if (const auto self = weak.lock()) {
        self->pStopThread1 = true;
        self->pStopThread2 = true;
      }
    });
  }
  return window.get();
}

// controls_ exists before the body runs, which _CreateControls0 needs.
Window1::Window1() : platform::Window(platform::WindowKind::Document), controls_(std::make_unique<Controls>()) {
  Layout();
  CreateControls();
}

Window1::~Window1() = default;

void Window1::Layout() {
  SetMenuBar(&MenuBar1::Instance());
  SetTitle(QStringLiteral("TAVON アンインストーラー"));
  SetSize(kWidth, kHeight);
  SetMinimumSize(550, 200);
  SetResizable(true);
}

void Window1::CreateControls() { _CreateControls0(); }

void Window1::_CreateControls0() {
  using platform::LockedEdges;
  Controls& c = *controls_;

  // Six columns but five headings. InitApp gives the last three zero width, so the hidden columns
  // 4 and 5 carry the kind code and the index text that the handlers read.
  c.listbox1 = std::make_unique<platform::ListBox>(*this, -1, -1, 642, 380, 6);
  platform::ListBox* list = c.listbox1.get();
  list->SetHeadings(
      {QStringLiteral("名前"), QStringLiteral("修正日"), QStringLiteral("種別"), QStringLiteral(" "), QString()});
  list->SetHeaderVisible(true);
  list->NativeHandle()->setAccessibleName(Window1Texts::kResultListName);
  list->SetFontSize(kFontSize);
  list->LockEdges(LockedEdges{true, true, true, true});
  // The callbacks capture the raw window pointer. This holds only because the controls that call
  // them go with the window.
  list->OnExpandRow([this, list](int row) { Listbox1_ExpandRow(list, row); });
  list->OnCellBackgroundPaint([this, list](platform::Graphics& g, int row, int column) {
    return Listbox1_CellBackgroundPaint(list, g, row, column);
  });
  list->OnCellAction([this, list](int row, int column) { Listbox1_CellAction(list, row, column); });
  list->OnChange([this, list] { Listbox1_Change(list); });

  c.progressWheel1 = std::make_unique<platform::ProgressWheel>(*this, 10, 382, 16, 16);
  c.progressWheel1->LockEdges(LockedEdges{true, false, false, true});
  c.progressWheel1->NativeHandle()->setAccessibleName(Window1Texts::kProgressName);

  c.staticText1 = std::make_unique<platform::Label>(*this, 30, 379, 340, 20);
  c.staticText1->SetFontSize(kFontSize);
  c.staticText1->SetMultiline(false);
  c.staticText1->AnnounceChanges();
  c.staticText1->LockEdges(LockedEdges{true, false, true, true});

  c.timer1 = std::make_unique<platform::Timer>(kTimerPeriodMs);
  c.timer1->OnAction([this](platform::Timer* timer) { Timer1_Action(timer); });

  // Both timers use 100 ms. The removal path switches Timer2 to fire once, which hands the end of
  // a run back to the window.
  c.timer2 = std::make_unique<platform::Timer>(kTimerPeriodMs);
  c.timer2->OnAction([this](platform::Timer* timer) { Timer2_Action(timer); });

  c.checkBox1 = std::make_unique<platform::CheckBox>(*this, 380, 379, 250, 20);
  c.checkBox1->SetCaption(QStringLiteral("終了後に自分自身をアンインストールする"));
  // Unchecked at start, so App's pUninst is only set once the user clicks.
  c.checkBox1->SetValue(false);
  c.checkBox1->SetFontSize(kFontSize);
  c.checkBox1->LockEdges(LockedEdges{false, false, true, true});
  c.checkBox1->OnAction([this](platform::CheckBox* box) { CheckBox1_Action(box); });
}

platform::ListBox* Window1::Listbox1() const { return controls_->listbox1.get(); }
platform::ProgressWheel* Window1::ProgressWheel1() const { return controls_->progressWheel1.get(); }
platform::Label* Window1::StaticText1() const { return controls_->staticText1.get(); }
platform::Timer* Window1::Timer1() const { return controls_->timer1.get(); }
platform::Timer* Window1::Timer2() const { return controls_->timer2.get(); }
platform::CheckBox* Window1::CheckBox1() const { return controls_->checkBox1.get(); }

void Window1::Event_Open() { InitApp(); }

void Window1::InitApp() {
  // Under gBigSur, the window's top moves down 8 pixels.
  if (Globals::gBigSur) SetTop(Top() + 8);
  Listbox1()->SetColumnWidths(QStringLiteral("*,*,*,0,0,0"));
  InitToolbar();
  // All 11 slots start enabled. Only the three calls below touch buttons: they disable 602, 604
  // and 605, and they also clear those slots.
  for (bool& enabled : pEnable) {
    enabled = true;
    platform::Yield();
  }
  ToolbarItemEnableSet(602, false);
  ToolbarItemEnableSet(604, false);
  ToolbarItemEnableSet(605, false);
  // The wheel and the status line stay hidden until a run shows them.
  ProgressWheel1()->SetVisible(false);
  StaticText1()->SetVisible(false);
}

void Window1::CheckBox1_Action(platform::CheckBox* box) {
  // The value is recorded only when an App instance exists.
  if (App* app = App::Instance()) app->pUninst = box->Value();
}
