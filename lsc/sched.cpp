// The scheduler: runs of the machine, thread resumes and their bounds,
// notifications, new threads and immediate calls, and the error reports
// made against a thread.
#include <algorithm>
#include <iterator>

#include "base/env.hpp"
#include "lsc/machine.hpp"

namespace lsc::vm {

void release_wait(Thread& t) {
  t.wait_event = Text();
  t.wait_match.reset();
}

void queue_ready(Vm& vm, ThreadId n, bool front) {
  vm.threads[n]->ready_serial = ++vm.ready_serial;
  if (front)
    vm.ready_queue.push_front(n);
  else
    vm.ready_queue.push_back(n);
}

bool thread_room(Vm& vm, FuncId func, const Thread* starter) {
  // Threads ended in the current run stay in the list until its sweep, so
  // the list's size only bounds the live count: they are counted only when
  // the list could hold kMaxThreads live ones, and not again until it could
  // hold them once more (each thread seen to end in a resume moves that
  // size on by one, run_thread).
  if (vm.threads.size() < vm.uncounted_below) [[likely]]
    return true;
  if (vm.full_run != vm.run_serial) {
    const std::size_t live = vm_live_thread_count(vm);
    vm.uncounted_below = vm.threads.size() + (kMaxThreads - std::min(live, kMaxThreads));
    if (live < kMaxThreads) return true;
    // Full: starts wait for threads to end, in this run or by its sweep.
    vm.full_run = vm.run_serial;
  }
  std::string msg = "too many threads (" + std::to_string(kMaxThreads) + " live); " +
                    std::string(vm.functions[func]->name.view()) + " not started";
  if (starter) {
    add_report(vm, *starter, msg);
  } else {
    ++vm.run_errors;
    if (vm.errors.size() < kMaxErrors) vm.errors.push_back(std::move(msg));
  }
  return false;
}

void add_report(Vm& vm, const Thread& t, const std::string& msg) {
  ++vm.run_errors;
  std::string report;
  if (!t.frames.empty()) {
    const Frame& f = t.frames.back();
    report += f.fn->name.view();
    report += " line ";
    report += std::to_string(frame_line(f));
  }
  report += ": ";
  report += msg;
  if (base::env_present("LSC_ERROR_DETAIL")) {
    report += " [self ";
    if (!t.frames.empty() && t.frames.back().self.is(ValueTag::Object))
      report += object_description(vm, t.frames.back().self.obj());
    else
      report += "level/none";
    report += "; ";
    for (std::size_t i = 0; i < t.frames.size(); ++i) {
      if (i) report += " > ";
      report += t.frames[i].fn->name.view();
    }
    report += "]";
  }
  if (vm.errors.size() < kMaxErrors) vm.errors.push_back(std::move(report));
}

void report_error(Vm& vm, ThreadId n, const std::string& msg) {
  Thread& t = *vm.threads[n];
  add_report(vm, t, msg);
  if (t.state == ThreadState::Notify) release_wait(t);
  t.state = ThreadState::Done;
}

namespace {
// The estimate of what a thread holds: its record, frames and stacks.
std::int64_t thread_bytes(const Thread& t) {
  return static_cast<std::int64_t>(sizeof(Thread) + t.frames.size() * sizeof(Frame) +
                                   (t.stack.size() + t.locals.size()) * sizeof(ScriptValue) +
                                   t.endons.size() * sizeof(EndOn));
}

// Counts what thread n holds after a resume; a live thread whose frames and
// stacks grew past the budget fails with the budget's report.
void count_thread(Vm& vm, ThreadId n) {
  Thread& t = *vm.threads[n];
  const std::int64_t now = thread_bytes(t);
  const std::int64_t grew = now - t.counted_bytes;
  if (grew == 0) [[likely]]
    return;
  value_memory::add(grew);
  t.counted_bytes = now;
  if (grew > 0 && t.state != ThreadState::Done && value_memory_over()) [[unlikely]]
    report_error(vm, n, value_memory_error());
}

// The error list holds kMaxErrors reports; the call-depth failure, which is
// appended even to a full list, takes one place more at most, so that
// threads failing without end cannot grow it.
void bound_errors(Vm& vm) {
  if (vm.errors.size() > kMaxErrors + 1) [[unlikely]]
    vm.errors.resize(kMaxErrors + 1);
}
}  // namespace

void run_thread(Vm& vm, ScriptHost& host, ThreadId n) {
  if (n >= vm.threads.size()) return;
  vm.running = n;
  ++vm.run_resumes;
  // The work counts for the thread, what threads it ran at once included
  // (threads are only destroyed by a run's sweep, so `t` stays).
  Thread& t = *vm.threads[n];
  const std::uint64_t before = vm.run_instructions + vm.run_notify_work;
  // What the resume makes is bounded too; a resume inside another (an
  // immediate call) takes from the outer one's allowance.
  const std::int64_t outer = value_memory::made_left;
  const std::int64_t allowed = std::min(outer, kResumeMadeBytes);
  value_memory::made_left = allowed;
  const bool was_live = t.state != ThreadState::Done;
  vm.run_instructions += run_slice(vm, host, n);
  const std::int64_t made = std::max<std::int64_t>(0, allowed - value_memory::made_left);
  value_memory::made_left = outer - made;
  vm.run_instructions += static_cast<std::uint64_t>(made / kMadeBytesPerOperation);
  count_thread(vm, n);
  bound_errors(vm);
  // A thread that ended leaves room for one more without a count (see
  // thread_room), so that threads that end as soon as they start cannot make
  // every start count the list.
  if (was_live && t.state == ThreadState::Done) ++vm.uncounted_below;
  const std::uint64_t work = vm.run_instructions + vm.run_notify_work - before + kResumeWork;
  const std::uint64_t sum = (t.work_run == vm.run_serial ? t.run_work : 0) + work;
  t.run_work = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
  t.work_run = vm.run_serial;
}

void rebuild_listeners(Vm& vm) {
  ++vm.listener_generation;
  vm.listener_adds = 0;
  for (auto& [obj, l] : vm.listeners) {
    l.ids.clear();
    l.sorted = 0;
  }
  for (ThreadId i = 0; i < vm.threads.size(); ++i) {
    const Thread& t = *vm.threads[i];
    if (t.state == ThreadState::Notify) add_listener(vm, t.wait_obj, i);
    for (const EndOn& e : t.endons) add_listener(vm, e.obj, i);
  }
  std::erase_if(vm.listeners, [](const auto& entry) { return entry.second.ids.empty(); });
}

void vm_notify(Vm& vm, ObjId obj, std::string_view event, std::vector<ScriptValue> args) {
  ++vm.run_notify_work;
  // Only threads that listen to the object can wake or end, and they are
  // taken in list order, as a look at every thread would take them.
  auto found = vm.listeners.find(obj);
  if (found == vm.listeners.end()) return;
  Vm::Listeners& l = found->second;
  std::vector<ThreadId>& listening = l.ids;
  if (l.sorted < listening.size()) {
    // The ones listed since the last notify go into their places.
    const auto mid = listening.begin() + static_cast<std::ptrdiff_t>(l.sorted);
    std::sort(mid, listening.end());
    // Merged into a new list (std::inplace_merge would take a buffer of the
    // same size through a call newer compilers mark deprecated).
    std::vector<ThreadId> merged;
    merged.reserve(listening.size());
    std::merge(listening.begin(), mid, mid, listening.end(), std::back_inserter(merged));
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    listening.swap(merged);
    l.sorted = listening.size();
  }
  vm.run_notify_work += listening.size();
  for (const ThreadId i : listening) {
    if (i >= vm.threads.size()) continue;
    Thread& t = *vm.threads[i];
    if (t.state == ThreadState::Done) continue;
    std::optional<std::uint32_t> depth;
    for (const EndOn& e : t.endons)
      if (e.obj == obj && e.event == event && (!depth || e.depth < *depth)) depth = e.depth;
    if (depth) {
      std::uint32_t d = *depth;
      if (d == 0) {
        release_wait(t);
        t.state = ThreadState::Done;
        continue;
      }
      if (d < t.frames.size()) {
        const Frame& at = t.frames[d];
        std::size_t height = at.stack_height;
        t.locals.resize(at.locals_base);
        t.frames.resize(d);
        if (t.stack.size() > height) t.stack.resize(height);
        t.stack.emplace_back();
      }
      std::erase_if(t.endons, [&](const EndOn& e) { return e.depth >= d; });
      t.pending_values.reset();
      if (t.state != ThreadState::Ready) {
        release_wait(t);
        t.state = ThreadState::Ready;
        queue_ready(vm, i);
      }
      continue;
    }
    if (t.state == ThreadState::Notify && t.wait_obj == obj && t.wait_event.view() == event) {
      if (t.wait_match && (args.empty() || !value_equals(args[0], *t.wait_match))) continue;
      release_wait(t);
      t.state = ThreadState::Ready;
      t.pending_count = t.receive_count;
      t.pending_values = args;
      queue_ready(vm, i);
    }
  }
}

namespace {
// The live thread that did the most work in the current run, or `fallback`
// when none did.
ThreadId busiest_thread(const Vm& vm, ThreadId fallback) {
  std::uint64_t most = 0;
  for (ThreadId i = 0; i < vm.threads.size(); ++i) {
    const Thread& t = *vm.threads[i];
    if (t.state != ThreadState::Done && t.work_run == vm.run_serial && t.run_work > most) {
      most = t.run_work;
      fallback = i;
    }
  }
  return fallback;
}

// Notes that the current run reached one of its bounds and reports it, the
// first time in the run and only when the run before stayed within its
// bounds, at the place of the thread that did the most of the run's work (or
// of thread `fallback`); no thread is harmed. A level that stays at its
// bounds frame after frame is reported once, and its busiest threads are
// ended later (end_busiest).
[[gnu::cold, gnu::noinline]] void report_run_bounds(Vm& vm, ThreadId fallback) {
  if (vm.run_limited) return;
  vm.run_limited = true;
  if (vm.bounded_runs > 0) return;
  const char* what = "too many threads started in one frame; ready threads resume next frame";
  if (vm.run_instructions >= vm.run_instruction_budget)
    what = "too many operations in one frame; ready threads resume next frame";
  else if (vm.run_notify_work >= vm.run_notify_budget)
    what = "too many notifications in one frame; ready threads resume next frame";
  else if (vm.run_resumes >= kMaxRunResumes)
    what = "too many thread runs in one frame; ready threads resume next frame";
  else if (vm.run_errors >= kMaxRunErrors)
    what = "too many script errors in one frame; ready threads resume next frame";
  else if (vm.run_out_of_time) what = "scripts over their time in one frame; ready threads resume next frame";
  add_report(vm, *vm.threads[busiest_thread(vm, fallback)], what);
}

// True once the run is past its deadline (the steady clock is read before
// each resume while it is not).
bool out_of_time(Vm& vm) {
  if (!vm.run_deadline) [[likely]]
    return false;
  if (!vm.run_out_of_time) vm.run_out_of_time = std::chrono::steady_clock::now() >= *vm.run_deadline;
  return vm.run_out_of_time;
}

// True when the current run has reached one of its bounds, so that thread n
// must wait for the next run.
inline bool run_bounds_reached(Vm& vm, ThreadId n) {
  if (vm.run_instructions < vm.run_instruction_budget && vm.run_notify_work < vm.run_notify_budget &&
      vm.run_resumes < kMaxRunResumes && vm.run_new_threads < kMaxRunNewThreads && vm.run_errors < kMaxRunErrors &&
      !out_of_time(vm)) [[likely]]
    return false;
  report_run_bounds(vm, n);
  return true;
}

// After a run that reached its bounds, the kBoundedRunsToEnd'th in a row or
// later: ends the threads that did at least half the work of the busiest one
// in this run, each with a report at its place.
[[gnu::cold, gnu::noinline]] void end_busiest(Vm& vm) {
  std::uint64_t most = 0;
  for (const auto& t : vm.threads)
    if (t->state != ThreadState::Done && t->work_run == vm.run_serial)
      most = std::max<std::uint64_t>(most, t->run_work);
  if (most == 0) return;
  const std::string msg = "scripts at the frame's bounds for " + std::to_string(vm.bounded_runs_to_end) +
                          " frames in a row or more; this thread, one of the busiest, is ended";
  for (ThreadId i = 0; i < vm.threads.size(); ++i) {
    const Thread& t = *vm.threads[i];
    if (t.state != ThreadState::Done && t.work_run == vm.run_serial && 2 * std::uint64_t{t.run_work} >= most)
      report_error(vm, i, msg);
  }
}

void reset_run_bounds(Vm& vm) {
  vm.run_instructions = 0;
  vm.run_notify_work = 0;
  vm.run_out_of_time = false;
  vm.run_resumes = 0;
  vm.run_new_threads = 0;
  vm.run_errors = 0;
  vm.run_limited = false;
}

bool is_ready(const Vm& vm, ThreadId n) { return n < vm.threads.size() && vm.threads[n]->state == ThreadState::Ready; }

// Runs the queued threads until the queue is empty; false when the run's
// bounds stopped it with ready threads left in the queue.
bool drain(Vm& vm, ScriptHost& host) {
  while (!vm.ready_queue.empty()) {
    ThreadId n = vm.ready_queue.front();
    if (!is_ready(vm, n)) {
      vm.ready_queue.pop_front();
      continue;
    }
    if (run_bounds_reached(vm, n)) return false;
    vm.ready_queue.pop_front();
    run_thread(vm, host, n);
  }
  return true;
}

bool wake_frame_end(Vm& vm) {
  bool any = false;
  for (std::size_t i = 0; i < vm.threads.size(); ++i) {
    if (vm.threads[i]->state == ThreadState::FrameEnd) {
      vm.threads[i]->state = ThreadState::Ready;
      queue_ready(vm, i);
      any = true;
    }
  }
  return any;
}

// Removes the ended threads. The ready threads a run that reached its bounds
// left in the queue move, under their new numbers, to the deferred list in
// the order they became ready, those waiting longest first: a thread that
// keeps starting threads or waking others goes behind them, and the parents
// of a chain of threads each starting the next resume before the newest child.
void sweep(Vm& vm) {
  if (!vm.ready_queue.empty()) {
    std::vector<ThreadId> moved(vm.threads.size());
    ThreadId next = 0;
    for (std::size_t i = 0; i < vm.threads.size(); ++i)
      if (vm.threads[i]->state != ThreadState::Done) moved[i] = next++;
    // By serial, ties in queue order (std::stable_sort would take its
    // buffer through a call newer compilers mark deprecated).
    struct Left {
      std::uint64_t serial;
      std::size_t at;
      ThreadId n;
    };
    std::vector<Left> left;
    for (ThreadId n : vm.ready_queue)
      if (is_ready(vm, n)) left.push_back({vm.threads[n]->ready_serial, left.size(), n});
    std::sort(left.begin(), left.end(),
              [](const Left& a, const Left& b) { return a.serial != b.serial ? a.serial < b.serial : a.at < b.at; });
    for (const Left& l : left) vm.deferred.push_back(moved[l.n]);
    vm.ready_queue.clear();
  }
  const std::size_t before = vm.threads.size();
  std::erase_if(vm.threads, [](const std::unique_ptr<Thread>& t) { return t->state == ThreadState::Done; });
  // Numbers changed: the listener lists name the threads by their new ones.
  // They are also rebuilt once they hold many more entries than threads, so
  // that lists of threads that listen no more do not pile up.
  if (vm.threads.size() != before || vm.listener_adds > 4 * vm.threads.size() + 256) rebuild_listeners(vm);
  vm.uncounted_below = kMaxThreads;
  vm.full_run.reset();
}
}  // namespace

void vm_run_frame(Vm& vm, ScriptHost& host, double time) {
  vm.now = time;
  refresh_trace_switch(vm);
  reset_run_bounds(vm);
  if (vm.run_time_budget)
    vm.run_deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(*vm.run_time_budget));
  vm.in_run = true;
  ++vm.run_serial;
  for (std::size_t i = 0; i < vm.threads.size(); ++i) {
    Thread& t = *vm.threads[i];
    if (t.state == ThreadState::Sleep && time + kWakeTolerance >= t.wake_time) {
      t.state = ThreadState::Ready;
      queue_ready(vm, i);
    }
  }
  for (ThreadId n : vm.deferred) vm.ready_queue.push_back(n);
  vm.deferred.clear();
  // A run stopped by its bounds skips the hook and the frame-end waiters:
  // they come after the left-over ready threads in the next run.
  bool open = drain(vm, host);
  if (open) {
    bool waiting = false;
    for (const auto& t : vm.threads) waiting |= t->state == ThreadState::FrameEnd;
    if (waiting) {
      host.end_of_frame(vm);
      open = drain(vm, host);
    }
  }
  for (std::uint32_t pass = 0; open && pass < kMaxFrameEndPasses && wake_frame_end(vm); ++pass) open = drain(vm, host);
  vm.running.reset();
  // A run whose last threads took it past its work or its time reached its
  // bounds too, though no thread was left waiting.
  if (!vm.run_limited && !vm.threads.empty() &&
      (vm.run_instructions >= vm.run_instruction_budget || vm.run_notify_work >= vm.run_notify_budget ||
       out_of_time(vm)))
    report_run_bounds(vm, 0);
  vm.run_deadline.reset();
  if (vm.run_limited) {
    if (++vm.bounded_runs >= vm.bounded_runs_to_end) end_busiest(vm);
  } else {
    vm.bounded_runs = 0;
  }
  sweep(vm);
  vm.in_run = false;
}

void vm_thread_function(Vm& vm, FuncId func, ScriptValue self, std::vector<ScriptValue> args) {
  if (func >= vm.functions.size()) return;
  refresh_trace_switch(vm);
  if (!thread_room(vm, func, nullptr)) return;
  auto t = std::make_unique<Thread>();
  push_frame(vm, *t, func, std::move(self), args);
  vm.threads.push_back(std::move(t));
  queue_ready(vm, vm.threads.size() - 1);
  ++vm.run_new_threads;
}

void vm_call_now(Vm& vm, ScriptHost& host, FuncId func, ScriptValue self, std::vector<ScriptValue> args) {
  if (func >= vm.functions.size()) return;
  refresh_trace_switch(vm);
  // Outside a run, each outermost immediate call is bounded on its own.
  if (!vm.in_run && vm.call_now_depth == 0) reset_run_bounds(vm);
  if (!thread_room(vm, func, nullptr)) return;
  auto t = std::make_unique<Thread>();
  push_frame(vm, *t, func, std::move(self), args);
  ThreadId id = vm.threads.size();
  vm.threads.push_back(std::move(t));
  ++vm.run_new_threads;
  if (vm.call_now_depth >= kMaxCallNowDepth) {
    report_error(vm, id, "immediate calls nested too deep");
    return;
  }
  ++vm.call_now_depth;
  // The called thread itself always runs at once; what it started waits for
  // the surrounding run once the bounds are reached.
  run_thread(vm, host, id);
  while (!vm.ready_queue.empty() && vm.ready_queue.front() >= id) {
    ThreadId n = vm.ready_queue.front();
    if (!is_ready(vm, n)) {
      vm.ready_queue.pop_front();
      continue;
    }
    if (run_bounds_reached(vm, n)) break;
    vm.ready_queue.pop_front();
    run_thread(vm, host, n);
  }
  --vm.call_now_depth;
}

}  // namespace lsc::vm
