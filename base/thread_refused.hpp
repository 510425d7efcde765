#pragma once
// What a place that starts a thread does when the system will not start it.
#include <string_view>
#include <system_error>

namespace base {

// A thread the system would not start (std::thread's error). For lack of
// memory (resource_unavailable_try_again: no room for its stack under an
// address-space limit) it ends the program as a refused allocation does,
// through the installed new-handler; otherwise, or without a handler, it
// panics with "failed to spawn thread".
[[noreturn]] void thread_refused(const std::system_error& error, std::string_view location = {});

}  // namespace base
