#pragma once
// For the front end's tests: a UI state whose content has two bitmap fonts
// with fixed advances ("fonts/normalFont" 16 pixels high, 10 per glyph, and
// "fonts/bigFont" 32 high, 20 per glyph), and helpers that pick entries of
// one kind out of a command list.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend::testing_support {

inline drelk::zone::generic::Font fixed_font(const char* name, std::uint32_t height, std::uint8_t advance) {
  drelk::zone::generic::Font f;
  f.name = name;
  f.pixel_height = height;
  for (char32_t c = 32; c < 127; ++c) {
    drelk::zone::generic::Glyph g;
    g.letter = static_cast<std::uint16_t>(c);
    g.dx = advance;
    g.pixel_width = advance;
    g.pixel_height = static_cast<std::uint8_t>(height);
    f.glyphs.push_back(g);
  }
  return f;
}

inline UiRecords fixed_font_state(std::shared_ptr<UiContent> content = std::make_shared<UiContent>()) {
  content->fonts = {fixed_font("fonts/normalFont", 16, 10), fixed_font("fonts/bigFont", 32, 20)};
  UiRecords state;
  state.content.content = std::move(content);
  return state;
}

template <class T>
std::vector<T> entries_of(const std::vector<draw::DrawCommand>& list) {
  std::vector<T> out;
  for (const auto& c : list)
    if (const T* t = std::get_if<T>(&c)) out.push_back(*t);
  return out;
}

// Every text entry joined without blanks (tracked text is drawn one letter
// to an entry, blanks left out), for finding a text by its letters.
inline std::string joined_letters(const std::vector<draw::DrawCommand>& list) {
  std::string out;
  for (const auto& t : entries_of<draw::Text>(list))
    for (char ch : t.text)
      if (ch != ' ') out += ch;
  return out;
}
// Whether `text`, blanks removed, appears among the drawn letters.
inline bool drew_letters(const std::string& joined, std::string_view text) {
  std::string needle;
  for (char ch : text)
    if (ch != ' ') needle += ch;
  return joined.find(needle) != std::string::npos;
}

// Quads of one image.
inline std::vector<draw::HudImage> quads_of(const std::vector<draw::DrawCommand>& list, const std::string& image) {
  std::vector<draw::HudImage> out;
  for (const auto& q : entries_of<draw::HudImage>(list))
    if (q.image == image) out.push_back(q);
  return out;
}

// How many images (whole images and quads) of that name were drawn.
inline std::size_t image_count(const std::vector<draw::DrawCommand>& list, const std::string& image) {
  std::size_t n = quads_of(list, image).size();
  for (const auto& i : entries_of<draw::Image>(list)) n += i.image == image ? 1 : 0;
  return n;
}

// A built menu opened as an entry under `stack_name`, every item shown as it was built.
inline OpenMenu entry_of(drelk::zone::generic::Menu menu, std::string stack_name) {
  OpenMenu e;
  e.name = std::move(stack_name);
  for (const auto& i : menu.items) e.item_visible.push_back((i.window.dynamic_flags & 4) != 0);
  e.item_slots.resize(menu.items.size());
  e.menu = std::make_shared<const drelk::zone::generic::Menu>(std::move(menu));
  return e;
}

}  // namespace ui::frontend::testing_support
