#include "game/content/gun_content_slot.hpp"

#include <atomic>
#include <optional>

#include "base/panic.hpp"
#include "engine/core/log.hpp"

namespace content {

struct GunContentOutcome {
  std::atomic<bool> done{false};
  bool panicked = false;
  std::optional<base::Result<Content>> value;
};

GunContentSlot::~GunContentSlot() {
  if (thread.joinable()) thread.join();
}

void GunContentSlot::start(GunContentLoader body, std::string_view owner) {
  if (state != State::NotStarted) return;
  auto outcome = std::make_shared<GunContentOutcome>();
  try {
    thread = std::thread([outcome, body = std::move(body)] {
      try {
        outcome->value = body();
      } catch (...) {
        outcome->panicked = true;
      }
      outcome->done.store(true, std::memory_order_release);
    });
  } catch (...) {
    base::panic("failed to spawn thread", owner);
  }
  result = std::move(outcome);
  state = State::Running;
}

void GunContentSlot::wait_for_loader() {
  if (state == State::Running && thread.joinable()) thread.join();
}

const Content* GunContentSlot::poll(const GunContentMessages& messages) {
  if (state == State::Running) {
    if (!result->done.load(std::memory_order_acquire)) return nullptr;
    state = State::Failed;
    if (thread.joinable()) thread.join();
    std::shared_ptr<GunContentOutcome> outcome = std::move(result);
    if (outcome->panicked || !outcome->value) {
      eng::log::warn_to(messages.target, "{}", messages.panicked);
    } else if (!*outcome->value) {
      eng::log::warn_to(messages.target, "{}{}", messages.unavailable_prefix, outcome->value->error().to_string());
    } else {
      content = std::make_unique<Content>(std::move(**outcome->value));
      state = State::Ready;
    }
  }
  return state == State::Ready ? content.get() : nullptr;
}

}  // namespace content
