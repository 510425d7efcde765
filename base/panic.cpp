/*
 * Ends the process on a broken invariant: panic completes the message, hands it to the installed
 * hook or standard error, and aborts. The hook is shared by all threads behind a mutex, while the
 * chain of PanicScope objects belongs to one thread.
 */
#include "base/panic.hpp"
#include "base/thread_refused.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

namespace base {
namespace {
// A function-local static is built on first use, so the mutex is ready even during the static
// initialisation of other files.
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
PanicHook& hook_slot() {
  static PanicHook hook;
  return hook;
}
thread_local PanicScope* current_scope = nullptr;
}  // namespace

PanicScope::PanicScope(Describe describe, const void* subject)
    : describe_(describe), subject_(subject), outer_(current_scope) {
  // Scopes form a stack through outer_ and must end in reverse order, as local objects do; panic
  // describes only the innermost.
  current_scope = this;
}
PanicScope::~PanicScope() { current_scope = outer_; }

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  PanicHook old = std::move(hook_slot());
  hook_slot() = std::move(hook);
  return old;
}

void panic(std::string_view message, std::string_view location) {
  // Declared out here because message may become a view of it and is used until the end.
  std::string full;
  if (PanicScope* scope = current_scope) {
    current_scope = nullptr;  // a panic while describing reports the bare message
    full = std::string(message) + " (while running " + scope->describe_(scope->subject_) + ")";
    message = full;
  }
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = hook_slot();
  }
  // Runs on a copy with the mutex released, so a hook may call set_panic_hook without deadlock.
  if (hook) {
    hook(message, location);
  } else {
    std::fprintf(stderr, "panic: %.*s%s%.*s\n", static_cast<int>(message.size()), message.data(),
                 location.empty() ? "" : " at ", static_cast<int>(location.size()), location.data());
  }
  std::fflush(stderr);
  std::abort();
}

void thread_refused(const std::system_error& error, std::string_view location) {
  if (error.code() == std::errc::resource_unavailable_try_again)
    if (std::new_handler out_of_memory = std::get_new_handler()) out_of_memory();
  panic("failed to spawn thread", location);
}

}  // namespace base
