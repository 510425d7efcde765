#include "engine/core/task.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <tbb/global_control.h>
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

namespace {
// The threads that share a pool's parallel loops with the caller. Between
// loops they sleep on a condition variable: the library's own workers spin
// (yielding the processor over and over) a while after every loop before
// they sleep, which on a machine of few cores takes a game frame's loops a
// few percent of its processor time for nothing.
class LoopTeam {
 public:
  explicit LoopTeam(int workers) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) threads_.push_back(start_thread());
  }
  ~LoopTeam() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (pthread_t t : threads_) pthread_join(t, nullptr);
  }
  LoopTeam(const LoopTeam&) = delete;
  LoopTeam& operator=(const LoopTeam&) = delete;

  // fn(i) for i in [0, n), on the team and the calling thread; false (and
  // nothing run) when another loop has the team, as a loop started from
  // inside a loop's body does.
  bool run(std::size_t n, const std::function<void(std::size_t)>& fn) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock()) return false;
    const std::size_t parts = threads_.size() + 1;
    {
      std::lock_guard lock(m_);
      fn_ = &fn;
      n_ = n;
      next_.store(0, std::memory_order_relaxed);
      // Pieces small enough to even out uneven items, large enough that the
      // shared counter is not the work.
      chunk_ = std::max<std::size_t>(1, n / (parts * 8));
      error_ = nullptr;
      open_ = true;
      ++generation_;
    }
    wake_.notify_all();
    take_pieces();
    {
      std::lock_guard lock(m_);
      open_ = false;  // a worker waking late leaves this loop alone
    }
    // The workers that joined are finishing their last pieces: wait for them
    // awake a short while (a wake-up would cost more than the wait), then asleep.
    for (int spin = 0; spin < kSpinsForLastPieces && joined_.load(std::memory_order_acquire) != 0; ++spin)
      pause_a_moment();
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return joined_.load(std::memory_order_acquire) == 0; });
    fn_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return true;
  }

 private:
  // At most some tens of microseconds of pauses.
  static constexpr int kSpinsForLastPieces = 1000;
  static void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  static void* thread_main(void* self) {
    static_cast<LoopTeam*>(self)->work();
    return nullptr;
  }
  // The library's workers' stack size: the team's threads run the same bodies.
  pthread_t start_thread() {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{4} << 20);
    pthread_t t{};
    const int made = pthread_create(&t, &attr, &LoopTeam::thread_main, this);
    pthread_attr_destroy(&attr);
    if (made != 0) throw std::system_error(made, std::generic_category(), "task pool: no thread for its loops");
    return t;
  }
  void work() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(m_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        if (!open_) continue;
        joined_.fetch_add(1, std::memory_order_relaxed);
      }
      take_pieces();
      std::lock_guard lock(m_);
      if (joined_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_one();
    }
  }
  void take_pieces() {
    for (;;) {
      const std::size_t from = next_.fetch_add(chunk_, std::memory_order_relaxed);
      if (from >= n_) return;
      const std::size_t to = std::min(n_, from + chunk_);
      try {
        for (std::size_t i = from; i < to; ++i) (*fn_)(i);
      } catch (...) {
        // The rest is not run; the caller rethrows the first failure.
        next_.store(n_, std::memory_order_relaxed);
        std::lock_guard lock(m_);
        if (!error_) error_ = std::current_exception();
        return;
      }
    }
  }

  std::mutex busy_;  // held by the loop that has the team
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  bool open_ = false;
  bool stop_ = false;
  std::atomic<int> joined_{0};
  const std::function<void(std::size_t)>* fn_ = nullptr;
  std::size_t n_ = 0;
  std::size_t chunk_ = 1;
  std::atomic<std::size_t> next_{0};
  std::exception_ptr error_;
  std::vector<pthread_t> threads_;
};
}  // namespace

struct TaskPool::Impl {
  // A pool of several threads keeps one place for the thread that waits for
  // it (it joins the work); a pool of one thread gives its one place to a
  // worker, so queued work runs when nobody waits for the pool.
  explicit Impl(int threads)
      : arena(allowing_a_worker_for_one(threads), threads > 1 ? 1 : 0), loop_workers(threads - 1) {}
  tbb::task_arena arena;
  tbb::task_group group;
  std::atomic<std::int64_t> most_delay_us{0};
  // The team of a pool's parallel loops, made by its first loop.
  const int loop_workers;
  std::once_flag team_made;
  std::unique_ptr<LoopTeam> team;

  LoopTeam* loop_team() {
    if (loop_workers <= 0) return nullptr;
    std::call_once(team_made, [&] { team = std::make_unique<LoopTeam>(loop_workers); });
    return team.get();
  }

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
  if (n == 0) return;
  const std::function<void(std::size_t)> body = [&](std::size_t i) {
    impl_->maybe_delay();
    fn(i);
  };
  LoopTeam* team = n > 1 ? impl_->loop_team() : nullptr;
  if (team && team->run(n, body)) return;
  // One item, a pool of one thread, or a loop inside a loop: on this thread.
  for (std::size_t i = 0; i < n; ++i) body(i);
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
