/*
 * Decides whether rendering goes on after a render error. Validation errors are tolerated until
 * too many fall in the sliding window the caller passes in, while a device loss stops rendering at
 * once and is announced once through a process-wide flag. Other kinds, and one validation error
 * too many, share the quit path at the end of handle_render_error.
 */
#include "game/device_lost/device_lost.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

#include "game/dev/program_env.hpp"

std::atomic<bool>& content::device_loss_reported() {
  static std::atomic<bool> flag{false};
  return flag;
}

namespace device_lost {

RenderErrorAnswer handle_render_error(RenderErrorKind kind, std::string_view message,
                                      std::chrono::steady_clock::time_point now, const RenderErrorContext& ctx,
                                      ValidationErrorWindow& recent) {
  if (kind == RenderErrorKind::Validation) {
    auto& list = recent.times;
    // With errors at 0, 1 and 2 s, one at 5 s drops the first, finds two and keeps rendering.
    std::erase_if(list, [&](auto t) { return now - t >= std::chrono::seconds(5); });
    const std::size_t before = list.size();
    list.push_back(now);
    if (before < 3) {
      spdlog::warn("render error, frame dropped: {}", message);
      return RenderErrorAnswer::KeepRendering;
    }
  } else if (kind == RenderErrorKind::DeviceLost) {
    // Testing and setting in one step lets just one of several reporting threads log and show the
    // box.
    if (!content::device_loss_reported().exchange(true)) {
      spdlog::error("GPU device lost: {}", message);
      if (!ctx.test_switch && ctx.show_box) ctx.show_box();
    }
    if (ctx.exit) ctx.exit(1);
    return RenderErrorAnswer::StopRendering;
  }
  spdlog::error("Quitting: {} render error: {}", eng::render::render_error_kind_name(kind), message);
  if (ctx.exit) ctx.exit(1);
  return RenderErrorAnswer::StopRendering;
}

void device_lost_message_box() {
  const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (display && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tarnwick", kDeviceLostText, nullptr) == 0) return;
  std::fprintf(stderr, "Tarnwick: %s\n", kDeviceLostText);
}

void device_lost_quit() {
  if (!dev::program_env_vars()) device_lost_message_box();
  std::exit(1);
}

}  // namespace device_lost
