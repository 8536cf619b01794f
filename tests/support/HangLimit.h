#pragma once

#include <chrono>

namespace testing_support {

// How long a test waits for what is bound to happen before it calls it a hang. Only a fault reaches it, so it
// lies far beyond what the sanitized build needs on a machine with twice as many busy processes as cores.
inline constexpr std::chrono::milliseconds kHangLimit = std::chrono::minutes(2);
inline constexpr int kHangLimitMs = static_cast<int>(kHangLimit.count());

}  // namespace testing_support
