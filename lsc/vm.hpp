#pragma once
// The script virtual machine: its record, objects, threads, the host
// interface and the embedding operations.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "lsc/instr.hpp"
#include "lsc/value.hpp"

namespace lsc {

namespace vm {
struct Vm;
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// A field name's canonical number in its machine (see Vm::field_names).
using FieldId = std::uint32_t;

// An object's fields by name number: open addressing with linear probing,
// at most half full, so that a lookup is a multiply and a short scan. An
// empty table probes one shared empty slot, so a lookup needs no test for it.
class FieldTable {
 public:
  // The slots are tallied in value_memory.
  FieldTable() = default;
  FieldTable(const FieldTable& o) : slots_(o.slots_), count_(o.count_) {
    point();
    value_memory::add(bytes());
  }
  FieldTable(FieldTable&& o) noexcept : slots_(std::move(o.slots_)), count_(o.count_) {
    point();
    o.slots_.clear();
    o.count_ = 0;
    o.point();
  }
  FieldTable& operator=(const FieldTable& o) {
    if (this != &o) {
      value_memory::sub(bytes());
      slots_ = o.slots_;
      count_ = o.count_;
      point();
      value_memory::add(bytes());
    }
    return *this;
  }
  FieldTable& operator=(FieldTable&& o) noexcept {
    if (this != &o) {
      value_memory::sub(bytes());
      slots_ = std::move(o.slots_);
      count_ = o.count_;
      point();
      o.slots_.clear();
      o.count_ = 0;
      o.point();
    }
    return *this;
  }
  ~FieldTable() { value_memory::sub(bytes()); }
  [[gnu::always_inline]] const ScriptValue* find(FieldId id) const {
    for (std::size_t i = home(id, mask_);; i = (i + 1) & mask_) {
      const Slot& s = data_[i];
      if (s.id == id) return &s.value;
      if (s.id == kEmpty) return nullptr;
    }
  }
  ScriptValue* find(FieldId id) { return const_cast<ScriptValue*>(std::as_const(*this).find(id)); }
  // The field's value, Undefined when it was not there.
  [[gnu::always_inline]] ScriptValue& slot(FieldId id) {
    if (ScriptValue* v = find(id)) return *v;
    return add(id);
  }
  void erase(FieldId id);
  std::size_t size() const { return count_; }

 private:
  // No name has this number (a machine would need 2^32 names).
  static constexpr FieldId kEmpty = 0xFFFFFFFFu;
  struct Slot {
    FieldId id = kEmpty;
    ScriptValue value;
  };
  static const Slot kNoSlots[1];
  static std::size_t home(FieldId id, std::size_t mask) {
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  }
  // A new field `id`, Undefined.
  ScriptValue& add(FieldId id);
  void grow();
  // data_ and mask_ after slots_ changed.
  void point() {
    data_ = slots_.empty() ? kNoSlots : slots_.data();
    mask_ = slots_.empty() ? 0 : slots_.size() - 1;
  }
  std::int64_t bytes() const { return static_cast<std::int64_t>(slots_.size() * sizeof(Slot)); }
  std::vector<Slot> slots_;  // empty, or a power of two in size
  const Slot* data_ = kNoSlots;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

enum class ObjKind : std::uint8_t { Struct, Level, Game, Anim, Entity, Removed };

struct ScriptObject {
  ObjKind kind = ObjKind::Struct;
  std::uint64_t entity = 0;  // Entity and Removed
  FieldTable fields;
};

// Objects by id, in chunks that never move: a reference to an object stays
// valid while others are added, and finding one is a shift and a mask.
class ObjectStore {
 public:
  // Each object is tallied in value_memory (its fields by their table).
  ObjectStore() = default;
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;
  ObjectStore(ObjectStore&& o) noexcept : chunks_(std::move(o.chunks_)), size_(o.size_) {
    o.chunks_.clear();
    o.size_ = 0;
  }
  ObjectStore& operator=(ObjectStore&& o) noexcept {
    if (this != &o) {
      release();
      chunks_ = std::move(o.chunks_);
      size_ = o.size_;
      o.chunks_.clear();
      o.size_ = 0;
    }
    return *this;
  }
  ~ObjectStore() { release(); }
  std::size_t size() const { return size_; }
  ScriptObject& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
  const ScriptObject& operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }
  ScriptObject& back() { return (*this)[size_ - 1]; }
  ScriptObject& emplace_back() {
    if ((size_ >> kShift) == chunks_.size()) chunks_.push_back(std::make_unique<ScriptObject[]>(kChunk));
    value_memory::add(value_memory::kObjectBytes);
    return (*this)[size_++];
  }

 private:
  void release() {
    value_memory::sub(value_memory::kObjectBytes * static_cast<std::int64_t>(size_));
    chunks_.clear();
    size_ = 0;
  }
  static constexpr std::size_t kShift = 8;
  static constexpr std::size_t kChunk = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kChunk - 1;
  std::vector<std::unique_ptr<ScriptObject[]>> chunks_;
  std::size_t size_ = 0;
};

// What the virtual machine asks of the game. Texts are borrowed for the call.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // A function by name that neither the machine nor the common builtins
  // answer: its value or its error, or none when the host does not know the
  // name (the machine counts it and the call gives Undefined).
  virtual std::optional<base::Result<ScriptValue>> run_builtin(vm::Vm& vm, std::string_view name,
                                                               const ScriptValue* self,
                                                               std::span<const ScriptValue> args) = 0;
  virtual std::optional<ScriptValue> get_field(vm::Vm& vm, std::uint64_t entity, std::string_view field) = 0;
  virtual bool set_field(vm::Vm& vm, std::uint64_t entity, std::string_view field, const ScriptValue& value) = 0;
  virtual void end_of_frame(vm::Vm& vm) = 0;
};

namespace vm {

enum class ThreadState : std::uint8_t { Ready, Sleep, FrameEnd, Notify, Done };

struct EndOn {
  std::string event;
  ObjId obj = 0;
  std::uint32_t depth = 0;
};

struct Frame {
  FuncId func = 0;
  std::uint32_t pc = 0;
  // The frame's locals live in the thread's locals store from this position.
  std::uint32_t locals_base = 0;
  std::uint32_t locals_count = 0;
  ScriptValue self;
  std::uint32_t stack_height = 0;
  const CompiledFunction* fn = nullptr;
};

// A thread's frames: a growable array whose push and pop stay inline.
class FrameStack {
 public:
  FrameStack() = default;
  FrameStack(const FrameStack&) = delete;
  FrameStack& operator=(const FrameStack&) = delete;
  ~FrameStack() {
    resize(0);
    ::operator delete(data_);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Frame& operator[](std::size_t i) { return data_[i]; }
  const Frame& operator[](std::size_t i) const { return data_[i]; }
  Frame& back() { return data_[size_ - 1]; }
  const Frame& back() const { return data_[size_ - 1]; }
  Frame& front() { return data_[0]; }
  // A new default frame on top.
  [[gnu::always_inline]] Frame& push() {
    if (size_ == cap_) [[unlikely]] grow();
    return *new (data_ + size_++) Frame();
  }
  void push_back(Frame&& f) { push() = std::move(f); }
  // A frame made from its members in order, on top.
  template <class... Members>
  [[gnu::always_inline]] Frame& emplace(Members&&... members) {
    if (size_ == cap_) [[unlikely]] grow();
    return *new (data_ + size_++) Frame{std::forward<Members>(members)...};
  }
  // The frame of a call on top, at its first instruction: its self a share
  // of the current top frame's (there must be one), or the value given.
  [[gnu::always_inline]] Frame& push_call_sharing_self(FuncId func, std::uint32_t locals_base,
                                                      std::uint32_t locals_count, std::uint32_t stack_height,
                                                      const CompiledFunction* fn) {
    if (size_ == cap_) [[unlikely]] grow();
    Frame* at = data_ + size_;
    new (at) Frame{func, 0, locals_base, locals_count, at[-1].self, stack_height, fn};
    ++size_;
    return *at;
  }
  [[gnu::always_inline]] Frame& push_call(FuncId func, std::uint32_t locals_base, std::uint32_t locals_count,
                                          std::uint32_t stack_height, const CompiledFunction* fn, ScriptValue&& self) {
    if (size_ == cap_) [[unlikely]] grow();
    Frame* at = data_ + size_;
    new (at) Frame{func, 0, locals_base, locals_count, std::move(self), stack_height, fn};
    ++size_;
    return *at;
  }
  [[gnu::always_inline]] void pop_back() { data_[--size_].~Frame(); }
  void resize(std::size_t n) {
    while (size_ > n) pop_back();
    while (size_ < n) push();
  }

 private:
  void grow() {
    const std::size_t cap = cap_ ? cap_ * 2 : 4;
    auto* fresh = static_cast<Frame*>(::operator new(cap * sizeof(Frame)));
    for (std::size_t i = 0; i < size_; ++i) {
      new (fresh + i) Frame(std::move(data_[i]));
      data_[i].~Frame();
    }
    ::operator delete(data_);
    data_ = fresh;
    cap_ = cap;
  }
  Frame* data_ = nullptr;
  std::size_t size_ = 0, cap_ = 0;
};

// The operand stack: a growable array whose push and pop stay inline.
class ValueStack {
 public:
  ValueStack() = default;
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack() {
    resize(0);
    ::operator delete(data_);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ScriptValue* data() { return data_; }
  ScriptValue* begin() { return data_; }
  ScriptValue* end() { return data_ + size_; }
  ScriptValue& operator[](std::size_t i) { return data_[i]; }
  ScriptValue& back() { return data_[size_ - 1]; }
  [[gnu::always_inline]] void push_back(ScriptValue&& v) {
    if (size_ == cap_) [[unlikely]] grow();
    new (data_ + size_) ScriptValue(std::move(v));
    ++size_;
  }
  [[gnu::always_inline]] void push_back(const ScriptValue& v) {
    if (size_ == cap_) [[unlikely]] grow();
    new (data_ + size_) ScriptValue(v);
    ++size_;
  }
  void emplace_back() {
    if (size_ == cap_) [[unlikely]] grow();
    new (data_ + size_) ScriptValue();
    ++size_;
  }
  [[gnu::always_inline]] void push_int(std::int32_t v) {
    if (size_ == cap_) [[unlikely]] grow();
    new (data_ + size_) ScriptValue(ScriptValue::of_int(v));
    ++size_;
  }
  [[gnu::always_inline]] void push_float(float v) {
    if (size_ == cap_) [[unlikely]] grow();
    new (data_ + size_) ScriptValue(ScriptValue::of_float(v));
    ++size_;
  }
  [[gnu::always_inline]] void pop_back() {
    --size_;
    data_[size_].~ScriptValue();
  }
  [[gnu::always_inline]] void resize(std::size_t n) {
    if (n < size_) {
      for (std::size_t i = n; i < size_; ++i) data_[i].~ScriptValue();
    } else {
      while (n > cap_) grow();
      for (std::size_t i = size_; i < n; ++i) new (data_ + i) ScriptValue();
    }
    size_ = n;
  }
  // Room for n values in all.
  [[gnu::always_inline]] void ensure(std::size_t n) {
    while (n > cap_) [[unlikely]] grow();
  }
  // For the interpreter's register-held stack pointer.
  ScriptValue* capacity_end() { return data_ + cap_; }
  void set_end(ScriptValue* end) { size_ = static_cast<std::size_t>(end - data_); }
  void reserve_more() { grow(); }

 private:
  void grow() {
    std::size_t cap = cap_ ? cap_ * 2 : 16;
    auto* fresh = static_cast<ScriptValue*>(::operator new(cap * sizeof(ScriptValue)));
    for (std::size_t i = 0; i < size_; ++i) {
      new (fresh + i) ScriptValue(std::move(data_[i]));
      data_[i].~ScriptValue();
    }
    ::operator delete(data_);
    data_ = fresh;
    cap_ = cap;
  }
  ScriptValue* data_ = nullptr;
  std::size_t size_ = 0, cap_ = 0;
};

struct Thread {
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { value_memory::sub(counted_bytes); }
  FrameStack frames;
  ValueStack stack;
  ValueStack locals;
  std::vector<EndOn> endons;
  std::uint8_t pending_count = 0;
  std::optional<std::vector<ScriptValue>> pending_values;
  ThreadState state = ThreadState::Ready;
  // The run that `run_work` counts (placed where the record has room).
  std::uint32_t work_run = 0;
  double wake_time = 0;          // Sleep
  ObjId wait_obj = 0;            // Notify
  // The object under which the thread was last listed in Vm::listeners, and
  // that list's generation: listing it there again adds nothing.
  std::uint32_t listed_generation = 0;
  Text wait_event;               // Notify
  std::optional<ScriptValue> wait_match;
  std::uint8_t receive_count = 0;
  ObjId listed_obj = 0;
  // The work the thread did in run number `work_run` (instructions, threads
  // its notifies looked at, and kResumeWork for each resume), saturating.
  std::uint32_t run_work = 0;
  // When the thread last became ready (the machine's ready serial): the
  // threads a run leaves over go on in this order.
  std::uint64_t ready_serial = 0;
  // What the record, its frames and stacks held after its last resume,
  // counted in value_memory (a thread that grows them past the budget fails).
  std::int64_t counted_bytes = 0;
};

struct ScriptFile {
  Text path;
  std::vector<std::string> includes;
  std::unordered_map<std::string, FuncId, StringHash, std::equal_to<>> functions;
  std::optional<std::string> animtree;
};

// Limits of one machine.
inline constexpr std::uint32_t kInstructionBudget = 3999999;
inline constexpr std::size_t kMaxFrames = 400;  // a call is refused when more frames exist
inline constexpr std::size_t kMaxErrors = 10000;
inline constexpr double kWakeTolerance = 0.0001;
inline constexpr float kMinWait = 0.001f;
// A run wakes the frame-end waiters at most this many times; waiters left
// over resume in the next run, so that every run ends.
inline constexpr std::uint32_t kMaxFrameEndPasses = 100;
// Immediate calls nested deeper than this fail instead of running.
inline constexpr std::uint32_t kMaxCallNowDepth = 64;
// Bounds on one run of the machine, checked before each thread is resumed:
// once it has counted this many instructions, thread resumes or new threads,
// it stops resuming threads and the ones still ready go on in the next run,
// so that threads that keep starting threads or keep waking each other
// cannot hold a run forever. Far above what any real frame does.
inline constexpr std::uint64_t kMaxRunInstructions = 16ull * kInstructionBudget;
// Notify work of one run: for each notify, one and the threads that listen
// to its object. Threads that wake one another without end, or many threads
// that notify an object many others listen to, reach it within a few
// milliseconds; a real frame notifies far less.
inline constexpr std::uint64_t kMaxRunNotifyWork = 2000000;
inline constexpr std::uint32_t kMaxRunResumes = 250000;
inline constexpr std::uint32_t kMaxRunNewThreads = 100000;
// Error reports of one run (threads that failed, starts refused, builtins
// given the wrong arguments): threads that only fail, frame after frame,
// reach it and so end as the busiest; a real frame reports a handful. Past
// it a thread whose start is refused waits for the next run.
inline constexpr std::uint32_t kMaxRunErrors = 256;
// Live threads one machine may have; a thread that would be one more is not
// started (an error report) and its starter goes on. Far above what any real
// level has, far below what would exhaust memory.
inline constexpr std::size_t kMaxThreads = 20000;
// A machine whose runs reach their bounds this many times in a row ends, at
// each further such run, the threads that did the most of its work (at least
// half as much as the busiest), each with a report, so that a level cannot
// hold every frame at its bounds for ever.
inline constexpr std::uint32_t kBoundedRunsToEnd = 20;
// The time bound a game gives its runs (Vm::run_time_budget), in seconds:
// past it a run leaves its ready threads for the next frame.
inline constexpr double kGameRunTimeBudget = 0.1;
// What one resume of a thread counts as work, for finding the busiest.
inline constexpr std::uint64_t kResumeWork = 16;
// Bytes of values made that count as one operation: a resume may make
// kInstructionBudget times as many (512 MiB) before it fails with the
// operation budget's report, and what it made counts against the run's
// bound on instructions in the same measure.
inline constexpr std::int64_t kMadeBytesPerOperation = 128;
inline constexpr std::int64_t kResumeMadeBytes = kMadeBytesPerOperation * kInstructionBudget;

struct Vm {
  Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;
  Vm(Vm&&) = default;
  Vm& operator=(Vm&&) = default;

  std::optional<ThreadId> running;
  std::vector<std::unique_ptr<CompiledFunction>> functions;
  std::vector<Text> function_files;
  ObjectStore objects;
  std::vector<std::unique_ptr<Thread>> threads;
  std::deque<ThreadId> ready_queue;
  std::vector<std::string> errors;
  std::unordered_map<std::string, ScriptFile, StringHash, std::equal_to<>> files;
  std::unordered_map<std::uint64_t, ObjId> entity_objects;
  std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> unknown_builtins;
  // Field names by number; loading gives each field an instruction names its number.
  std::vector<Text> field_names;
  std::unordered_map<std::string, FieldId, StringHash, std::equal_to<>> field_ids;
  FieldId size_field = 0;  // the number of "size", made with the machine (the shortcuts test it)
  double now = 0;
  std::uint64_t rng_state = 0x2545F4914F6CDD1DULL;
  ObjId level_obj = 0, game_obj = 0, anim_obj = 0;

  // Where print lines go; standard output when empty. Lets a program or a
  // test collect what scripts print.
  std::function<void(std::string_view)> print_sink;
  // Where the level runtime's notes for a developer go (a builtin given an
  // argument of the wrong type, which takes its default); nowhere when empty.
  std::function<void(std::string_view)> debug_sink;
  std::uint32_t call_now_depth = 0;
  // What the current run has done so far, against the bounds above.
  std::uint64_t run_instructions = 0;
  std::uint64_t run_notify_work = 0;  // see kMaxRunNotifyWork
  std::uint32_t run_resumes = 0;
  std::uint32_t run_new_threads = 0;
  std::uint32_t run_errors = 0;  // see kMaxRunErrors
  bool run_limited = false;  // a bound was reached
  // The bounds on a run's instructions and notify work (tests lower them).
  std::uint64_t run_instruction_budget = kMaxRunInstructions;
  std::uint64_t run_notify_budget = kMaxRunNotifyWork;
  // A bound on a run's time, in seconds of the steady clock, checked before
  // each thread resumes: for a game whose frame must keep its pace. None in
  // tests, whose runs depend on the counted bounds alone.
  std::optional<double> run_time_budget;
  std::optional<std::chrono::steady_clock::time_point> run_deadline;
  bool run_out_of_time = false;
  // Runs in a row that reached a bound; ending threads starts at bounded_runs_to_end.
  std::uint32_t bounded_runs = 0;
  std::uint32_t bounded_runs_to_end = kBoundedRunsToEnd;
  // The threads that listen to an object (wait on it, or have an endon for
  // it), by thread number: a notify looks only at these. Every listening
  // thread is there, some listed ones may listen no more; rebuilt exactly
  // when a run's sweep renumbers the threads.
  struct Listeners {
    std::vector<ThreadId> ids;
    std::size_t sorted = 0;  // ids before this are in order, without repeats
  };
  std::unordered_map<ObjId, Listeners> listeners;
  std::uint32_t listener_generation = 1;  // changes whenever the lists are rebuilt
  std::size_t listener_adds = 0;          // entries added since then
  // Places (function, instruction) whose waits of NaN or of negative seconds
  // were reported, with which of the two (the lowest bit).
  std::unordered_set<std::uint64_t> bad_waits;
  bool in_run = false;       // inside vm_run_frame
  std::uint32_t run_serial = 0;  // counts the runs
  std::uint64_t ready_serial = 0;  // counts the times threads became ready; see Thread::ready_serial
  // The thread cap's bookkeeping: below this list size no live count is
  // needed; full_run marks the run in which the machine was found full.
  std::size_t uncounted_below = kMaxThreads;
  std::optional<std::uint32_t> full_run;
  // Ready threads a run left over, queued by the next run after its sleepers.
  std::deque<ThreadId> deferred;
  // The call-trace switch (LSC_TRACE), read when a run or a host thread starts.
  std::optional<std::string> trace_pattern;
  // The interpreter's shortcuts for common cases; off, every instruction runs
  // through its general path (tests compare the two).
  bool fast_paths = true;
};

Vm vm_new();
// Gives a machine the bounds of the game's frame (the time bound of
// kGameRunTimeBudget); the game and the tools that run scripts as it does
// take them, unit tests keep the counted bounds alone.
void vm_use_game_bounds(Vm& vm);
ObjId vm_new_object(Vm& vm, ObjKind kind, std::uint64_t entity = 0);
std::optional<ObjId> vm_entity_object(const Vm& vm, std::uint64_t entity);
ScriptValue vm_entity_object_or_new(Vm& vm, std::uint64_t entity);
std::optional<std::uint64_t> value_entity_id(const Vm& vm, const ScriptValue& v);
void vm_entity_shutdown(Vm& vm, std::uint64_t entity);
ScriptValue vm_get_field(const Vm& vm, ObjId obj, std::string_view field);
void vm_set_field(Vm& vm, ObjId obj, std::string_view field, ScriptValue value);
// Field names by number: the number of a name (made on first use), the
// number of a name already known, and the name of a number.
FieldId vm_field_id(Vm& vm, std::string_view field);
std::optional<FieldId> vm_known_field_id(const Vm& vm, std::string_view field);
inline std::string_view vm_field_name(const Vm& vm, FieldId id) { return vm.field_names[id].view(); }
ScriptValue vm_get_field_id(const Vm& vm, ObjId obj, FieldId field);
void vm_set_field_id(Vm& vm, ObjId obj, FieldId field, ScriptValue value);

ScriptValue vm_array_from_values(std::vector<ScriptValue> values);
ScriptValue vm_float_array(std::span<const float> values);
struct NamedFloat {
  std::string_view name;
  float value;
};
ScriptValue vm_float_array_matching(std::span<const NamedFloat> records, std::string_view name);
ScriptValue vm_object_array(std::vector<ObjId> ids);
template <class R, class GetId>
ScriptValue vm_object_array_slice(std::span<const R> records, GetId get_id) {
  std::vector<ObjId> ids;
  ids.reserve(records.size());
  for (const R& r : records) ids.push_back(get_id(r));
  return vm_object_array(std::move(ids));
}
ScriptValue vm_entity_array(Vm& vm, std::vector<std::uint64_t> entities);

// Loading and linking.
std::string normalize_path(std::string_view path);
base::Result<void> lsc_compile_script(Vm& vm, std::string_view path, std::string_view source);
std::vector<std::string> vm_link(Vm& vm);
std::optional<FuncId> vm_find_function(const Vm& vm, std::string_view path, std::string_view name);

// Running.
void vm_run_frame(Vm& vm, ScriptHost& host, double time);
void run_thread(Vm& vm, ScriptHost& host, ThreadId n);
void vm_notify(Vm& vm, ObjId obj, std::string_view event, std::vector<ScriptValue> args);
void vm_thread_function(Vm& vm, FuncId func, ScriptValue self, std::vector<ScriptValue> args);
void vm_call_now(Vm& vm, ScriptHost& host, FuncId func, ScriptValue self, std::vector<ScriptValue> args);
base::Result<ScriptValue> call_builtin(Vm& vm, ScriptHost& host, ThreadId n, std::string_view name,
                                                     const ScriptValue* self, std::span<const ScriptValue> args);

// Diagnostics.
std::size_t vm_live_thread_count(const Vm& vm);
bool vm_thread_waits_for(const Vm& vm, ObjId obj, std::string_view event);
std::string vm_current_backtrace(const Vm& vm);
std::vector<std::string> vm_thread_summaries(const Vm& vm);
std::optional<std::string> thread_summary(const Vm& vm, const Thread& t);
std::string object_description(const Vm& vm, ObjId id);
std::uint32_t frame_line(const Frame& f);

// Host-side field and store rules (also used by the interpreter).
base::Result<ScriptValue> value_field_get(Vm& vm, ScriptHost& host, const ScriptValue& v,
                                                        std::string_view field);
// The same for a field by number.
base::Result<ScriptValue> value_field_get_id(Vm& vm, ScriptHost& host, const ScriptValue& v, FieldId field);
// A store into field `field` of object `obj` (the host first for an entity's).
void object_field_set(Vm& vm, ScriptHost& host, ObjId obj, FieldId field, ScriptValue value);
base::Result<void> object_path_set(Vm& vm, ScriptHost& host, ObjId obj,
                                                 std::span<const ScriptValue> keys, ScriptValue value);
base::Result<void> value_path_set(Vm& vm, ScriptHost& host, ScriptValue& target,
                                                std::span<const ScriptValue> keys, ScriptValue value);

// The binary operators.
base::Result<ScriptValue> binary_op(BinOp op, const ScriptValue& l, const ScriptValue& r);

}  // namespace vm

// The language's own builtins: none when the name is not one of them.
std::optional<base::Result<ScriptValue>> common_builtin(vm::Vm& vm, std::string_view name,
                                                                      std::span<const ScriptValue> args);
// The same by number: the number of a name, and the call of a number.
std::optional<std::uint16_t> common_builtin_number(std::string_view name);
base::Result<ScriptValue> run_common_builtin(vm::Vm& vm, std::uint16_t number, std::span<const ScriptValue> args);

// Directions from view angles (pitch, yaw, roll in degrees).
struct Axes {
  float forward[3], right[3], up[3];
};
Axes angles_to_axes(float pitch, float yaw, float roll);

}  // namespace lsc
