#include "game/device_lost/crash_log.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <exception>
#include <new>
#include <system_error>
#include <mutex>
#include <string>
#include <thread>

#include "base/panic.hpp"
#include "game/device_lost/device_lost.hpp"

// The allocator's error hook, when the program runs on mimalloc (every
// program of the tree but sanitizer builds): weak, so nothing needs to link
// it. mimalloc's own operator new does not reach std::get_new_handler from
// its shared library, and aborts when it finds none; its error hook is told
// of every refused allocation first.
extern "C" void mi_register_error(void (*fun)(int err, void* arg), void* arg) __attribute__((weak));

namespace device_lost {
namespace {

struct CrashState {
  std::string log_path;  // kept as plain bytes for the signal handler
  base::PanicHook previous_hook;
  std::terminate_handler previous_terminate = nullptr;
  struct sigaction previous_actions[32]{};
  std::thread::id main_thread;  // the thread that installed the hook
};
CrashState& state() {
  static CrashState s;
  return s;
}
// Raised once an entry was written for the crash in progress, so the abort
// that follows a panic does not write a second entry from the signal handler.
std::atomic<bool> g_entry_written{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w <= 0) return;  // write errors are ignored
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

void write_backtrace(int fd) {
  void* frames[64];
  int n = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, n, fd);
}

void on_panic(std::string_view message, std::string_view location) {
  const std::string& path = state().log_path;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (is_readback_failure(message)) {
      if (content::device_loss_reported().exchange(true)) {
        ::close(fd);
        g_entry_written = true;
        // The first report is already ending the run with code 1 (after its
        // message box): another thread waits for that rather than aborting it.
        if (std::this_thread::get_id() != state().main_thread)
          for (;;) ::pause();
        std::exit(1);
      }
      std::string line = readback_failure_line(location, message);
      write_all(fd, line.data(), line.size());
      ::close(fd);
      g_entry_written = true;
      device_lost_quit();
    }
    std::string head = "CRASH: " + std::string(message);
    if (!location.empty()) head += " at " + std::string(location);
    head += "\n";
    write_all(fd, head.data(), head.size());
    write_backtrace(fd);
    write_all(fd, "\n", 1);
    ::close(fd);
    g_entry_written = true;
  }
  if (state().previous_hook) state().previous_hook(message, location);
  else std::fprintf(stderr, "panic: %.*s\n", static_cast<int>(message.size()), message.data());
}

void on_terminate() {
  std::string text = "terminate called";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      end_out_of_memory();
    } catch (const std::system_error& ex) {
      // A thread the system could not start for lack of memory.
      if (ex.code() == std::errc::resource_unavailable_try_again) end_out_of_memory();
      text = std::string("uncaught exception: ") + ex.what();
    } catch (const std::exception& ex) {
      text = std::string("uncaught exception: ") + ex.what();
    } catch (...) {
      text = "uncaught exception of unknown type";
    }
  }
  if (!g_entry_written.exchange(true)) append_crash_entry(state().log_path, text);
  if (state().previous_terminate) state().previous_terminate();
  std::abort();
}

void on_signal(int sig, siginfo_t* info, void* ctx) {
  if (!g_entry_written.exchange(true)) {
    int fd = ::open(state().log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const char* name = ::strsignal(sig);
      write_all(fd, "CRASH: fatal signal ", 20);
      write_all(fd, name, std::strlen(name));
      write_all(fd, "\n", 1);
      write_backtrace(fd);
      write_all(fd, "\n", 1);
      ::close(fd);
    }
  }
  // Hand the signal on: the previous handler, or the default action.
  struct sigaction& prev = state().previous_actions[sig];
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(sig, info, ctx);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
    prev.sa_handler(sig);
    return;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

std::atomic<bool> g_out_of_memory{false};

}  // namespace

void end_out_of_memory() {
  if (g_out_of_memory.exchange(true)) {
    // One thread reports and ends the process; this one waits for that.
    for (;;) ::pause();
  }
  // The log's own layout ("<time> error <text>"), built on the stack: nothing
  // here may ask for memory, nor wait on the log's locks, which the thread
  // that ran out may hold.
  char line[512];
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  ::gmtime_r(&now.tv_sec, &utc);
  const int n = std::snprintf(line, sizeof line, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ error %.*s\n",
                              utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                              static_cast<long>(now.tv_nsec / 1000), static_cast<int>(kOutOfMemoryLine.size()),
                              kOutOfMemoryLine.data());
  const std::size_t len = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1);
  write_all(2, line, len);
  const std::string& path = state().log_path;
  if (!path.empty()) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      write_all(fd, line, len);
      ::close(fd);
    }
  }
  g_entry_written = true;
  ::_exit(1);
}

bool is_readback_failure(std::string_view message) {
  return message.find("get_mapped_range") != std::string_view::npos &&
         (message.find("Validation Error") != std::string_view::npos ||
          message.find("is invalid") != std::string_view::npos);
}

std::string readback_failure_line(std::string_view location, std::string_view message) {
  std::string_view first = message.substr(0, message.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  return "GPU device lost: a GPU readback failed (" + std::string(location) + ": " + std::string(first) + ")\n";
}

void append_crash_entry(const std::filesystem::path& log_path, std::string_view text) {
  int fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string head = "CRASH: " + std::string(text) + "\n";
  write_all(fd, head.data(), head.size());
  write_backtrace(fd);
  write_all(fd, "\n", 1);
  ::close(fd);
}

void install_crash_log(std::filesystem::path log_path) {
  CrashState& s = state();
  s.log_path = log_path.string();
  s.main_thread = std::this_thread::get_id();
  // backtrace() loads its unwinder lazily; do it now, not inside a signal handler.
  void* warm[1];
  ::backtrace(warm, 1);
  s.previous_hook = base::set_panic_hook(on_panic);
  s.previous_terminate = std::set_terminate(on_terminate);
  std::set_new_handler([] { end_out_of_memory(); });
  if (mi_register_error)
    mi_register_error(
        [](int err, void*) {
          if (err == ENOMEM) end_out_of_memory();
        },
        nullptr);
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, &s.previous_actions[sig]);
  }
}

}  // namespace device_lost
