#include "game/hint_font/hint_font.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/ui/fonts.hpp"

namespace hint_font {

eng::TextFont hint_text_font(const eng::World& world, float size) {
  const auto* hint = world.try_resource<HintFont>();
  return eng::TextFont{hint && hint->font ? *hint->font : eng::FontId{}, size};
}

std::optional<std::filesystem::path> hint_font_path(const std::optional<std::string>& windir) {
  if (!windir || windir->empty()) return std::nullopt;
  return std::filesystem::path(*windir) / "Fonts" / "bahnschrift.ttf";
}

void hud_hint_font_load(eng::World& world) {
  if (const auto* hint = world.try_resource<HintFont>(); hint && hint->font) return;
  auto* fonts = world.try_resource_mut<eng::UiFonts>();
  const auto path = hint_font_path(base::env_text("WINDIR"));
  if (!fonts || !path) return;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto added = fonts->add_bytes(std::move(bytes));
  if (!added) return;
  world.insert_resource(HintFont{*added});
  spdlog::debug("hud: hints in Bahnschrift");
}

}  // namespace hint_font
