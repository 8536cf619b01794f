#pragma once

#include <atomic>
#include <cstddef>

namespace platform {

// Tells, without a system call, whether a file descriptor has become readable since it was last asked: the
// kernel posts a completion into memory shared with the process at every wake-up of the descriptor (an io_uring
// with one multishot poll on it). Asking is a load from that memory.
//
// The completion is posted when the thread that made the ring next leaves the kernel or wakes from a wait, so
// the ring is asked on that thread only; a wake-up that came before the thread resumed is seen at once.
//
// Where the system offers no such ring (an old kernel, io_uring switched off or filtered) or stops telling (its
// completion queue ran over, the poll ended), Armed is false and the caller asks the descriptor itself.
class WakeRing {
 public:
  explicit WakeRing(int fd);
  ~WakeRing();
  WakeRing(const WakeRing&) = delete;
  WakeRing& operator=(const WakeRing&) = delete;

  // Every wake-up of the descriptor shows in Woken.
  bool Armed() const { return ring_ >= 0; }
  // A wake-up came since the last Take (or since the ring was made); false while not Armed.
  bool Woken() const {
    return ring_ >= 0 && cqHead_->load(std::memory_order_relaxed) != cqTail_->load(std::memory_order_acquire);
  }
  // Takes the wake-ups seen; disarms the ring when one of them says it will tell no more.
  void Take();
  // Ends the poll and frees the ring; it tells nothing more.
  void Disarm();

  // False makes every ring unarmed, as on a system without io_uring.
  static void SetAvailableForTesting(bool available);

 private:
  int ring_ = -1;
  void* map_ = nullptr;
  std::size_t mapBytes_ = 0;
  std::atomic<unsigned>* cqHead_ = nullptr;
  std::atomic<unsigned>* cqTail_ = nullptr;
  const unsigned* cqMask_ = nullptr;
  const std::atomic<unsigned>* sqFlags_ = nullptr;
  const void* cqes_ = nullptr;
};

}  // namespace platform
