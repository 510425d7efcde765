#include "base/panic.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace base {
namespace {
std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
PanicHook& hook_slot() {
  static PanicHook hook;
  return hook;
}
}  // namespace

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  PanicHook old = std::move(hook_slot());
  hook_slot() = std::move(hook);
  return old;
}

void panic(std::string_view message, std::string_view location) {
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = hook_slot();
  }
  if (hook) {
    hook(message, location);
  } else {
    std::fprintf(stderr, "panic: %.*s%s%.*s\n", static_cast<int>(message.size()), message.data(),
                 location.empty() ? "" : " at ", static_cast<int>(location.size()), location.data());
  }
  std::fflush(stderr);
  std::abort();
}

}  // namespace base
