#pragma once
// What the interpreter, the scheduler and the store rules share inside the
// library; not for hosts.
#include <cstdint>
#include <span>
#include <string>

#include "lsc/vm.hpp"

namespace lsc::vm {

// Builds a frame for `func` on thread `t` (locals go into the thread's store).
void push_frame(Vm& vm, Thread& t, FuncId func, ScriptValue self, std::span<ScriptValue> args);
// Lists thread n as listening to object `obj` (see Vm::listeners).
inline void add_listener(Vm& vm, ObjId obj, ThreadId n) {
  Thread& t = *vm.threads[n];
  if (t.listed_generation == vm.listener_generation && t.listed_obj == obj) return;
  t.listed_generation = vm.listener_generation;
  t.listed_obj = obj;
  auto& l = vm.listeners[obj].ids;
  if (l.empty() || l.back() != n) {
    l.push_back(n);
    ++vm.listener_adds;
  }
}
// Lists every listening thread again under its current number.
void rebuild_listeners(Vm& vm);
// Drops what a thread waiting for a notification waits for.
void release_wait(Thread& t);
// Appends the report of `msg` at thread t's current place to the error list.
void add_report(Vm& vm, const Thread& t, const std::string& msg);
// Reports `msg` on thread n and ends the thread.
void report_error(Vm& vm, ThreadId n, const std::string& msg);
// Queues thread n to run (at the front: before the others already queued).
void queue_ready(Vm& vm, ThreadId n, bool front = false);
// True when one more thread may start; otherwise reports, on `starter` when
// given or on the machine's list, that `func` was not started.
bool thread_room(Vm& vm, FuncId func, const Thread* starter);
// Reads the call-trace switch (LSC_TRACE) into the machine.
void refresh_trace_switch(Vm& vm);
// Runs thread n until it yields, ends or fails; answers the instructions it counted.
std::uint32_t run_slice(Vm& vm, ScriptHost& host, ThreadId n);

}  // namespace lsc::vm
