/*
 * Runs a loader on a background thread and moves its outcome into the slot: start leaves
 * NotStarted once, and the first poll to find the thread ended settles the slot as Ready or Failed
 * for good.
 */
#include "game/content/gun_content_slot.hpp"

#include "engine/core/log.hpp"

namespace content {

void GunContentSlot::start(GunContentLoader body, std::string_view owner) {
  if (state != State::NotStarted) return;
  loader.start(std::move(body), {.owner = owner});
  state = State::Running;
}

void GunContentSlot::wait_for_loader() {
  if (state == State::Running) loader.wait();
}

const Content* GunContentSlot::poll(const GunContentMessages& messages) {
  if (state == State::Running) {
    auto ended = loader.poll();
    if (!ended) return nullptr;
    // Set before the outcome is looked at, so both error branches end as Failed and a good result
    // alone goes on to Ready.
    state = State::Failed;
    if (ended->threw) {
      eng::log::warn_to(messages.target, "{}", messages.panicked);
    } else if (!ended->result) {
      eng::log::warn_to(messages.target, "{}{}", messages.unavailable_prefix, ended->result.error().to_string());
    } else {
      content = std::make_unique<Content>(std::move(*ended->result));
      state = State::Ready;
    }
  }
  return state == State::Ready ? content.get() : nullptr;
}

}  // namespace content
