#include "game/hint_font/hint_font.hpp"

#include <atomic>
#include <fstream>
#include <iterator>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/ui/fonts.hpp"

namespace hud {

namespace {
// The slot: the font's id plus one, 0 while empty.
std::atomic<std::uint64_t>& hint_font_slot() {
  static std::atomic<std::uint64_t> slot{0};
  return slot;
}
}  // namespace

std::optional<eng::FontId> hint_font() {
  const std::uint64_t v = hint_font_slot().load();
  if (v == 0) return std::nullopt;
  return eng::FontId{static_cast<std::uint32_t>(v - 1)};
}

void set_hint_font(std::optional<eng::FontId> font) { hint_font_slot().store(font ? std::uint64_t{font->value} + 1 : 0); }

eng::TextFont hint_text_font(float size) { return eng::TextFont{hint_font().value_or(eng::FontId{}), size}; }

std::optional<std::filesystem::path> hint_font_path(const std::optional<std::string>& windir) {
  if (!windir || windir->empty()) return std::nullopt;
  return std::filesystem::path(*windir) / "Fonts" / "bahnschrift.ttf";
}

void hud_hint_font_load(eng::World& world) {
  if (hint_font()) return;
  auto* fonts = world.try_resource_mut<eng::UiFonts>();
  const auto path = hint_font_path(base::env_text("WINDIR"));
  if (!fonts || !path) return;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto added = fonts->add_bytes(std::move(bytes));
  if (!added) return;
  set_hint_font(*added);
  spdlog::debug("hud: hints in Bahnschrift");
}

}  // namespace hud
