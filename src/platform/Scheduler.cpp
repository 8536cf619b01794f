#include "platform/Scheduler.h"

#include <thread>

namespace platform {

namespace {
std::thread::id g_mainThread;
}

void InitScheduler() { g_mainThread = std::this_thread::get_id(); }

bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }

}  // namespace platform
