#pragma once
// Broken internal invariants end the program through the installed hook.
#include <functional>
#include <string>
#include <string_view>

namespace base {

using PanicHook = std::function<void(std::string_view message, std::string_view location)>;

// Installs the hook called by panic() before it aborts; returns the previous one.
PanicHook set_panic_hook(PanicHook hook);

// Writes the message to the hook (standard error when none is installed), then aborts.
// Inside a PanicScope the message ends with what was running.
[[noreturn]] void panic(std::string_view message, std::string_view location = {});

// While alive, a panic on this thread says what was running: the message
// gains " (while running <describe(subject)>)". Describing happens only when
// a panic does, so a scope costs two pointer writes.
class PanicScope {
 public:
  using Describe = std::string (*)(const void* subject);
  PanicScope(Describe describe, const void* subject);
  ~PanicScope();
  PanicScope(const PanicScope&) = delete;
  PanicScope& operator=(const PanicScope&) = delete;

 private:
  friend void panic(std::string_view, std::string_view);
  Describe describe_;
  const void* subject_;
  PanicScope* outer_;
};

}  // namespace base

#define TW_STRINGIFY_IMPL(x) #x
#define TW_STRINGIFY(x) TW_STRINGIFY_IMPL(x)
// Invariant check that stays on in every build type.
#define TW_ASSERT(cond)                                                            \
  do {                                                                             \
    if (!(cond)) [[unlikely]]                                                      \
      ::base::panic("assertion failed: " #cond, __FILE__ ":" TW_STRINGIFY(__LINE__)); \
  } while (0)
