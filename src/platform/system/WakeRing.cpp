/*
 * Turns a descriptor's readiness into plain memory loads by setting up an io_uring that holds one
 * multishot readability poll on it. The constructor maps the queue memory shared with the kernel
 * and keeps pointers to the completion head, tail, mask and entries and to the submission flags,
 * which Woken and Take read. If any setup step fails, the constructor calls Disarm, which leaves
 * ring_ at -1 so the ring reports unarmed. Take consumes every posted completion and disarms when
 * the kernel says it will post no more. gAvailable is shared by all instances and is read only
 * when a ring is made.
 */
#include "platform/system/WakeRing.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Read only in the constructor, so turning it off leaves rings that are already armed as they are.
std::atomic<bool> gAvailable{true};

// Two submissions are more than the one poll needs; the kernel doubles it for completions.
constexpr unsigned kEntries = 2;

}  // namespace

WakeRing::WakeRing(int fd) {
  // A negative fd or the switch being off returns before any system call, with ring_ still -1.
  if (fd < 0 || !gAvailable.load(std::memory_order_relaxed)) return;
  io_uring_params params{};
  const long ring = ::syscall(__NR_io_uring_setup, kEntries, &params);
  // Setup fails where io_uring is missing or filtered; ring_ stays -1 and nothing needs freeing.
  if (ring < 0) return;
  ring_ = static_cast<int>(ring);
  // One mapping for both queues (every kernel since 5.4), and the submission entries of their own.
  const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  // One mapping serves both queues, so it must reach the end of whichever queue extends further.
  mapBytes_ = std::max(sqBytes, cqBytes);
  const std::size_t sqeBytes = params.sq_entries * sizeof(io_uring_sqe);
  // Without IORING_FEAT_SINGLE_MMAP the completion queue would need its own mapping, which is
  // never made, so this is handled as a failed map.
  void* map =
      (params.features & IORING_FEAT_SINGLE_MMAP) == 0
          ? MAP_FAILED
          : ::mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQ_RING);
  if (map == MAP_FAILED) {
    Disarm();
    return;
  }
  map_ = map;
  // The entries are mapped only to write the single poll and are unmapped right after it is
  // submitted.
  void* sqes = ::mmap(nullptr, sqeBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_, IORING_OFF_SQES);
  if (sqes == MAP_FAILED) {
    // map_ is already set here, so Disarm both unmaps it and closes the ring.
    Disarm();
    return;
  }
  char* const base = static_cast<char*>(map_);
  cqHead_ = reinterpret_cast<std::atomic<unsigned>*>(base + params.cq_off.head);
  cqTail_ = reinterpret_cast<std::atomic<unsigned>*>(base + params.cq_off.tail);
  cqMask_ = reinterpret_cast<const unsigned*>(base + params.cq_off.ring_mask);
  cqes_ = base + params.cq_off.cqes;
  sqFlags_ = reinterpret_cast<const std::atomic<unsigned>*>(base + params.sq_off.flags);

  // One poll for readability that stays armed and posts a completion at every wake-up.
  auto* sqTail = reinterpret_cast<std::atomic<unsigned>*>(base + params.sq_off.tail);
  const unsigned sqMask = *reinterpret_cast<const unsigned*>(base + params.sq_off.ring_mask);
  auto* sqArray = reinterpret_cast<unsigned*>(base + params.sq_off.array);
  const unsigned tail = sqTail->load(std::memory_order_relaxed);
  // On a new ring the tail is 0, so the poll goes into entry 0.
  const unsigned index = tail & sqMask;
  io_uring_sqe* sqe = static_cast<io_uring_sqe*>(sqes) + index;
  std::memset(sqe, 0, sizeof *sqe);
  sqe->opcode = IORING_OP_POLL_ADD;
  sqe->fd = fd;
  sqe->poll32_events = POLLIN;
  // IORING_POLL_ADD_MULTI in len makes the poll multishot: it stays armed and posts one completion
  // at each wake-up.
  sqe->len = IORING_POLL_ADD_MULTI;
  sqArray[index] = index;
  // The release store makes the entry and the array slot visible before the kernel sees the new
  // tail.
  sqTail->store(tail + 1, std::memory_order_release);
  // Submits one entry and waits for no completion (min_complete 0).
  const long submitted = ::syscall(__NR_io_uring_enter, ring_, 1, 0, 0, nullptr, 0);
  ::munmap(sqes, sqeBytes);
  // Any count other than 1 means the poll was never set up.
  if (submitted != 1) Disarm();
}

WakeRing::~WakeRing() { Disarm(); }

void WakeRing::Take() {
  if (ring_ < 0) return;
  const unsigned tail = cqTail_->load(std::memory_order_acquire);
  // The overflow flag means completions were dropped, so Woken could miss a wake-up from now on.
  bool ended = (sqFlags_->load(std::memory_order_acquire) & IORING_SQ_CQ_OVERFLOW) != 0;
  const auto* cqes = static_cast<const io_uring_cqe*>(cqes_);
  // For example, head 5 and tail 7 inspects the entries at 5 & mask and 6 & mask.
  for (unsigned head = cqHead_->load(std::memory_order_relaxed); head != tail; ++head) {
    const io_uring_cqe& cqe = cqes[head & *cqMask_];
    // A negative res is a poll error. A missing IORING_CQE_F_MORE means the multishot poll has
    // ended.
    ended = ended || cqe.res < 0 || (cqe.flags & IORING_CQE_F_MORE) == 0;
  }
  // Moving head up to tail hands the entries back to the kernel, and Woken reads false until the
  // next completion.
  cqHead_->store(tail, std::memory_order_release);
  if (ended) Disarm();
}

void WakeRing::Disarm() {
  // Calling it again finds map_ null and ring_ -1 and does nothing. Closing the ring ends the
  // poll.
  if (map_) ::munmap(map_, mapBytes_);
  map_ = nullptr;
  if (ring_ >= 0) ::close(ring_);
  ring_ = -1;
}

void WakeRing::SetAvailableForTesting(bool available) { gAvailable.store(available); }

}  // namespace platform
