#include "engine/core/task.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace eng {

namespace {
// The library makes one worker fewer than the cores the process may use, so
// a process allowed one core has none, and a pool of one thread (whose place
// is a worker's) would never run what is queued on it. Allowing two threads
// in all gives such a process its one worker; where more cores are usable the
// limit is already higher and stays as it is.
int allowing_a_worker_for_one(int threads) {
  if (threads <= 1) {
    static const tbb::global_control control(
        tbb::global_control::max_allowed_parallelism,
        std::max<std::size_t>(2, tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
  }
  return threads;
}
}  // namespace

struct TaskPool::Impl {
  // A pool of several threads keeps one place for the thread that waits for
  // it (it joins the work); a pool of one thread gives its one place to a
  // worker, so queued work runs when nobody waits for the pool.
  explicit Impl(int threads) : arena(allowing_a_worker_for_one(threads), threads > 1 ? 1 : 0) {}
  tbb::task_arena arena;
  tbb::task_group group;
  std::atomic<std::int64_t> most_delay_us{0};

  // Sleeps a random time below the set delay, on whichever thread runs the
  // job; each thread draws from its own generator.
  void maybe_delay() const {
    const std::int64_t most = most_delay_us.load(std::memory_order_relaxed);
    if (most <= 0) return;
    thread_local std::minstd_rand draw(
        static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())) | 1u);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, most - 1)(draw)));
  }
};

namespace {
// A thread takes address space whatever it holds: its stack (8 MiB) and the
// allocator's first segment for its heap (32 MiB). Under an address-space
// limit the pools take one core for each 256 MiB of it, at least 2, so that
// the rest of the program keeps its room however many cores the machine has.
constexpr std::uint64_t kAddressSpacePerCore = std::uint64_t{256} << 20;
int cores_for_address_space(std::uint64_t limit_bytes) {
  return static_cast<int>(std::clamp<std::uint64_t>(limit_bytes / kAddressSpacePerCore, 2, 1 << 16));
}
}  // namespace

int usable_cores() {
  // The cores this thread may run on (a process started under an affinity
  // mask gets fewer than the machine has): more workers than that only
  // spin against each other.
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) {
    const unsigned hw = std::thread::hardware_concurrency();
    cores = hw == 0 ? 1 : static_cast<int>(hw);
  }
  // Under an address-space limit (ulimit -v) every worker's stack and its
  // allocator's first segment count against it however little they hold.
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    cores = std::min(cores, cores_for_address_space(as.rlim_cur));
  return cores;
}

namespace {
int resolve_threads(int n) {
  if (n > 0) return n;
  return usable_cores();
}
}  // namespace

TaskPool::TaskPool(std::string name, int threads)
    : name_(std::move(name)), impl_(std::make_unique<Impl>(resolve_threads(threads))) {}

TaskPool::~TaskPool() { wait_idle(); }

void TaskPool::run_detached(std::move_only_function<void()> fn) {
  impl_->arena.execute([&] {
    impl_->group.run([impl = impl_.get(), f = std::make_shared<std::move_only_function<void()>>(std::move(fn))] {
      impl->maybe_delay();
      try {
        (*f)();
      } catch (...) {
      }
    });
  });
}

void TaskPool::parallel_for(std::size_t n, const std::function<void(std::size_t)>& fn) {
  impl_->arena.execute([&] {
    tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
      impl_->maybe_delay();
      fn(i);
    });
  });
}

void TaskPool::set_random_delays(std::chrono::microseconds most) {
  impl_->most_delay_us.store(std::max<std::int64_t>(0, most.count()), std::memory_order_relaxed);
}

void TaskPool::wait_idle() {
  impl_->arena.execute([&] { impl_->group.wait(); });
}

int TaskPool::thread_count() const { return impl_->arena.max_concurrency(); }

TaskPools::TaskPools(int compute_threads, int async_threads, int io_threads) {
  int hw = resolve_threads(0);
  // The library's own default (what a parallel loop outside the pools
  // takes) is the machine's cores: held to the usable ones when fewer.
  if (hw < static_cast<int>(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism))) {
    static const tbb::global_control held(tbb::global_control::max_allowed_parallelism,
                                          static_cast<std::size_t>(std::max(hw, 2)));
  }
  compute_ = std::make_unique<TaskPool>("compute", compute_threads > 0 ? compute_threads : hw);
  async_ = std::make_unique<TaskPool>("async compute", async_threads > 0 ? async_threads : std::max(1, hw / 4));
  io_ = std::make_unique<TaskPool>("io", io_threads > 0 ? io_threads : std::max(1, std::min(hw, 4)));
}

void TaskPools::set_random_delays(std::chrono::microseconds most) {
  compute_->set_random_delays(most);
  async_->set_random_delays(most);
  io_->set_random_delays(most);
}

void TaskPoolPlugin::build(App& app) {
  if (!app.world().has_resource<TaskPools>())
    app.insert_resource(TaskPools(compute_threads, async_threads, io_threads));
}

}  // namespace eng
