#include "engine/core/task.hpp"
#include "engine/core/task_names.hpp"

#include <pthread.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace eng {

namespace {
// While a pool's work runs on a thread, the thread is named "<pool>-<slot>";
// its own name comes back afterwards (the threads are shared with other
// pools, and pools nest).
class SlotName {
 public:
  explicit SlotName(const std::string* prefix) {
    if (!prefix) return;
    const std::string want = (*prefix + "-" + std::to_string(tbb::this_task_arena::current_thread_index())).substr(0, 15);
    char old[16] = {};
    pthread_getname_np(pthread_self(), old, sizeof old);
    if (want == old) return;
    saved_ = old;
    pthread_setname_np(pthread_self(), want.c_str());
  }
  ~SlotName() {
    if (saved_) pthread_setname_np(pthread_self(), saved_->c_str());
  }
  SlotName(const SlotName&) = delete;
  SlotName& operator=(const SlotName&) = delete;

 private:
  std::optional<std::string> saved_;
};

struct NamedPools {
  std::mutex m;
  std::set<std::string, std::less<>> names;
};
NamedPools& named_pools() {
  static auto* pools = new NamedPools();
  return *pools;
}
bool names_its_threads(const std::string& pool) {
  NamedPools& p = named_pools();
  std::lock_guard lock(p.m);
  return p.names.contains(pool);
}
}  // namespace

void name_pool_threads(std::string pool_name) {
  NamedPools& p = named_pools();
  std::lock_guard lock(p.m);
  p.names.insert(std::move(pool_name));
}

struct TaskPool::Impl {
  Impl(int threads, const std::string& name) : arena(threads) {
    if (names_its_threads(name)) thread_prefix = name;
  }
  tbb::task_arena arena;
  tbb::task_group group;
  std::optional<std::string> thread_prefix;
  const std::string* prefix() const { return thread_prefix ? &*thread_prefix : nullptr; }
};

namespace {
int resolve_threads(int n) {
  if (n > 0) return n;
  unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}
}  // namespace

TaskPool::TaskPool(std::string name, int threads)
    : name_(std::move(name)), impl_(std::make_unique<Impl>(resolve_threads(threads), name_)) {}

TaskPool::~TaskPool() { wait_idle(); }

void TaskPool::run_detached(std::move_only_function<void()> fn) {
  impl_->arena.execute([&] {
    impl_->group.run([f = std::make_shared<std::move_only_function<void()>>(std::move(fn)), prefix = impl_->prefix()] {
      const SlotName named(prefix);
      try {
        (*f)();
      } catch (...) {
      }
    });
  });
}

void TaskPool::parallel_for(std::size_t n, const std::function<void(std::size_t)>& fn) {
  const std::string* prefix = impl_->prefix();
  if (!prefix) {
    impl_->arena.execute([&] { tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) { fn(i); }); });
    return;
  }
  impl_->arena.execute([&] {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
      const SlotName named(prefix);
      for (std::size_t i = r.begin(); i != r.end(); ++i) fn(i);
    });
  });
}

void TaskPool::wait_idle() {
  impl_->arena.execute([&] { impl_->group.wait(); });
}

int TaskPool::thread_count() const { return impl_->arena.max_concurrency(); }

TaskPools::TaskPools(int compute_threads, int async_threads, int io_threads) {
  int hw = resolve_threads(0);
  compute_ = std::make_unique<TaskPool>("compute", compute_threads > 0 ? compute_threads : hw);
  async_ = std::make_unique<TaskPool>("async compute", async_threads > 0 ? async_threads : std::max(1, hw / 4));
  io_ = std::make_unique<TaskPool>("io", io_threads > 0 ? io_threads : std::max(1, std::min(hw, 4)));
}

void TaskPoolPlugin::build(App& app) {
  if (!app.world().has_resource<TaskPools>())
    app.insert_resource(TaskPools(compute_threads, async_threads, io_threads));
}

}  // namespace eng
