#pragma once
// Gun content of an optional game, loaded once on a background thread and
// handed over through a take-once slot: started at most once, polled
// without ever blocking, the thread's outcome collected on the first poll
// after it has ended.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/error.hpp"
#include "game/content/content.hpp"
#include "game/state/background_result.hpp"

namespace content {

using GunContentLoader = std::function<base::Result<Content>()>;

// The log lines of one game's slot: a failed load logs `unavailable_prefix`
// and the error's text, a throwing one `panicked`, each once.
struct GunContentMessages {
  std::string_view target;
  std::string_view panicked;
  std::string_view unavailable_prefix;
};

struct GunContentSlot {
  // Its writers poll the loader and fill the loaded content's caches: the
  // same whichever comes first.
  using writes_commute = void;
  enum class State : std::uint8_t { NotStarted, Running, Ready, Failed };
  State state = State::NotStarted;
  ::state::BackgroundResult<Content> loader;  // Running: the loader's thread, waited for when the slot goes
  std::unique_ptr<Content> content;           // Ready

  // Starts `body` on a new thread when the slot was never started; a thread
  // the system refuses stops the program (base::thread_refused).
  void start(GunContentLoader body, std::string_view owner);
  // The content once the loader has finished well, else null.
  const Content* poll(const GunContentMessages& messages);
  // Waits for a running loader's thread to end; the next poll takes its
  // outcome. For runs that must take one course whatever the machine's
  // load: a frame's poll then finds the load done.
  void wait_for_loader();
};

}  // namespace content
