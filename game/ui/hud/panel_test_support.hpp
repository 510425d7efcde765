/*
 * Gathers a HUD panel's inputs in one fixture, so a test can run a draw step and then inspect what
 * it queued. A painter from the fixture writes into `items`, and the lookup helpers filter that
 * list in draw order. Set tuning values and localised texts before taking the painter and drawing,
 * because both feed the step as it runs.
 */
#pragma once
// Test support for the HUD panels: a UI state with the menu fonts (every
// printable ASCII glyph 5 pixels wide at the native size), a painter on a
// view, the pushed images and texts, and a fresh tuning store per test.
#include <memory>
#include <string>
#include <vector>

#include "drelk/generic/ui_zone.hpp"
#include "game/tune/store.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/record_set.hpp"

namespace ui::hud::testing_support {

inline draw::Font test_font(std::string name, std::uint32_t pixel_height) {
  draw::Font f;
  f.name = std::move(name);
  f.pixel_height = pixel_height;
  // Space to '~' gives 95 glyphs. The last code is 126, so the increment past it still fits a
  // signed char.
  for (char c = ' '; c <= '~'; ++c) f.glyphs.push_back({0, 0, 1, 1, std::uint16_t(c), 0, 0, 5, 4, 10});
  return f;
}

struct PanelFixture {
  std::vector<draw::DrawCommand> items;
  UiRecords state;
  ScreenMap map;
  explicit PanelFixture(float width = 640, float height = 480) : map(screen_map(width, height)) {
    // The tuning store outlives the fixture, so it is reset here and again in the destructor.
    // Values set by one test then never reach the next.
    tune::reset_store_for_tests();
    auto content = std::make_shared<UiContent>();
    content->fonts = {test_font("fonts/normalFont", 16),   test_font("fonts/smallFont", 10),
                      test_font("fonts/bigFont", 24),      test_font("fonts/extraBigFont", 48),
                      test_font("fonts/boldFont", 20),     test_font("fonts/consoleFont", 12),
                      test_font("fonts/objectiveFont", 20)};
    state.content.content = content;
  }
  ~PanelFixture() { tune::reset_store_for_tests(); }
  HudPainter painter() { return HudPainter{items, state.core, state.stats, state.content.content, map}; }
  void tune(std::string_view key, float value) { tune::look_value_set(key, value); }
  void localize(std::string key, std::string text) {
    // Edits a copy and swaps it in, so a holder of the earlier content keeps it unchanged. Texts
    // added by earlier calls carry over.
    auto content = std::make_shared<UiContent>(*state.content.content);
    content->localized[std::move(key)] = std::move(text);
    state.content.content = content;
  }
  std::vector<draw::HudImage> images() const {
    std::vector<draw::HudImage> out;
    for (const auto& c : items)
      if (const auto* i = std::get_if<draw::HudImage>(&c)) out.push_back(*i);
    return out;
  }
  std::vector<draw::HudImage> images_named(std::string_view name) const {
    std::vector<draw::HudImage> out;
    for (const auto& i : images())
      if (i.image == name) out.push_back(i);
    return out;
  }
  std::vector<draw::Text> texts() const {
    std::vector<draw::Text> out;
    for (const auto& c : items)
      if (const auto* t = std::get_if<draw::Text>(&c)) out.push_back(*t);
    return out;
  }
  std::vector<std::string> text_strings() const {
    std::vector<std::string> out;
    for (const auto& t : texts()) out.push_back(t.text);
    return out;
  }
  // The first exact match, or null. The pointer leads into `items`, so drawing more may invalidate
  // it.
  const draw::Text* text(std::string_view s) const {
    for (const auto& c : items)
      if (const auto* t = std::get_if<draw::Text>(&c); t && t->text == s) return t;
    return nullptr;
  }
};

}  // namespace ui::hud::testing_support
