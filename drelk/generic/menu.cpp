/*
 * Turns generic menu, window and item structs, read by member name or path, into the plain records
 * of menu.hpp. convert_menu_def works from the top down: window, key handlers, expressions, then
 * each item through convert_item_def, which shares those helpers and adds the data that depends on
 * the item's type. No state is kept between calls; the zone is passed along to turn asset
 * references into names. Integers are narrowed to their low bits, and flags are true for any
 * nonzero value.
 */
#include "drelk/generic/menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "drelk/generic/access.hpp"
#include "drelk/generic/convert_read.hpp"

namespace drelk::zone::generic {

namespace {

// The entries sit two steps away: the member holds a statement struct, and that struct holds the
// entries. A missing statement gives an empty expression, so callers can't tell it from a
// statement without entries.
Expression expression_of(const GenericStruct& owner, std::string_view member) {
  const GenericStruct* statement = generic_get_struct(owner, member);
  if (statement == nullptr) return {};
  return convert_expression(generic_get_structs(*statement, "entries"));
}

ListBox list_box(const Zone& zone, const GenericStruct& s) {
  ListBox b;
  // The count comes from the data, so it is clamped while still 64 bits wide, before it bounds the
  // loop: 20 gives 16 columns, -1 gives none.
  const auto columns = std::clamp<std::int64_t>(generic_get_int(s, "numColumns"), 0, 16);
  for (std::int64_t i = 0; i < columns; ++i) {
    // The prefix ends in the path separator, so for i = 3 the first read below is of
    // "columnInfo[3]::pos".
    const std::string at = fmt::format("columnInfo[{}]::", i);
    b.columns.push_back({read_i32(s, at + "pos"), read_i32(s, at + "width"), read_i32(s, at + "maxChars"),
                         read_i32(s, at + "alignment")});
  }
  b.element_width = generic_get_float(s, "elementWidth");
  b.element_height = generic_get_float(s, "elementHeight");
  b.element_style = read_i32(s, "elementStyle");
  b.on_double_click = read_text(s, "onDoubleClick");
  b.not_selectable = generic_get_int(s, "notselectable") != 0;
  b.no_scroll_bars = generic_get_int(s, "noScrollBars") != 0;
  b.select_border = read_color4(s, "selectBorder");
  b.disable_color = read_color4(s, "disableColor");
  b.select_icon = generic_asset_ref_name(zone, s, "selectIcon");
  return b;
}

EditField edit_field(const GenericStruct& s) {
  return {generic_get_float(s, "minVal"), generic_get_float(s, "maxVal"), generic_get_float(s, "defVal"),
          read_i32(s, "maxChars"), read_i32(s, "maxPaintChars")};
}

Multi multi(const GenericStruct& s) {
  Multi m;
  // Clamping before the cast matters: a count of -3 must become 0, not a huge size_t. A count of
  // 40 becomes 32.
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(generic_get_int(s, "count"), 0, 32));
  // Takes at most n texts. A null text is kept as an empty one, not skipped, so index i still
  // means the same entry in both text lists. A member with fewer than n texts gives a shorter
  // list.
  auto texts = [&](std::string_view member) {
    std::vector<std::string> out;
    for (auto& v : generic_get_strings(s, member)) {
      if (out.size() == n) break;
      out.push_back(v.value_or(std::string()));
    }
    return out;
  };
  m.dvar_list = texts("dvarList");
  m.dvar_str = texts("dvarStr");
  // Unlike the text lists, this one gets exactly n values, since it reads by index path and
  // doesn't depend on how many elements were found.
  for (std::size_t i = 0; i < n; ++i) m.dvar_value.push_back(generic_get_float(s, fmt::format("dvarValue[{}]", i)));
  m.str_def = generic_get_int(s, "strDef") != 0;
  return m;
}

// The item's type decides which member of typeData is read, and the others are ignored. If
// typeData or the chosen member is missing, the result is std::monostate, so a caller must test
// the variant and not rely on the type number alone.
ItemTypeData type_data(const Zone& zone, const GenericStruct& item, std::int32_t type) {
  const GenericStruct* u = generic_get_struct(item, "typeData");
  if (u == nullptr) return std::monostate{};
  switch (type) {
    case 6:
      if (const GenericStruct* s = generic_get_struct(*u, "listBox")) return list_box(zone, *s);
      return std::monostate{};
    case 12:
      if (const GenericStruct* s = generic_get_struct(*u, "multi")) return multi(*s);
      return std::monostate{};
    case 13:
      // Only a missing or null name gives monostate; a name that is present but empty still gives
      // an EnumDvar.
      if (auto name = generic_get_string(*u, "enumDvarName")) return EnumDvar{std::move(*name)};
      return std::monostate{};
    default:
      // Every type without a case of its own lands here, type 0 included, and gets edit field data
      // when that struct is present.
      if (const GenericStruct* s = generic_get_struct(*u, "editField")) return edit_field(*s);
      return std::monostate{};
  }
}

}  // namespace

Color4 read_color4(const GenericStruct& s, std::string_view member) {
  Color4 c{};
  // Reads four indexed floats, for example "foreColor[0]" to "foreColor[3]", in that order.
  for (int i = 0; i < 4; ++i) c[i] = generic_get_float(s, fmt::format("{}[{}]", member, i));
  return c;
}

// Flattens a linked chain, where each handler holds the following one in "next", into a vector in
// chain order. It loops instead of recursing, so a long chain costs no stack here.
std::vector<KeyHandler> convert_key_handlers(const GenericStruct& owner) {
  std::vector<KeyHandler> out;
  const GenericStruct* h = generic_get_struct(owner, "onKey");
  // The chain is as long as the data read; the reader bounds it.
  while (h != nullptr) {
    out.push_back({read_i32(*h, "key"), read_text(*h, "action")});
    h = generic_get_struct(*h, "next");
  }
  return out;
}

// Each input entry gives exactly one output entry in the same order, so positions in the result
// match those in the data.
Expression convert_expression(std::span<const GenericStruct> entries) {
  Expression out;
  out.reserve(entries.size());
  for (const GenericStruct& e : entries) {
    if (generic_get_int(e, "type") == 0) {
      // Only the low byte of the operator is kept: 0x10F becomes 0x0F.
      out.emplace_back(ExprOp{narrow<std::uint8_t>(generic_get_int(e, "data::op"))});
      continue;
    }
    const std::int64_t kind = generic_get_int(e, "data::operand::dataType");
    if (kind == 0) {
      out.emplace_back(ExprInt{read_i32(e, "data::operand::internals::intVal")});
    } else if (kind == 1) {
      out.emplace_back(ExprFloat{generic_get_float(e, "data::operand::internals::floatVal")});
    } else {
      std::string text;
      // The text is reached by stepping through the nested structs one at a time. If a level is
      // missing, text stays empty and the entry is still added, which also covers data types other
      // than 0 and 1 that carry no string.
      if (const GenericStruct* data = generic_get_struct(e, "data"))
        if (const GenericStruct* operand = generic_get_struct(*data, "operand"))
          if (const GenericStruct* internals = generic_get_struct(*operand, "internals"))
            text = read_text(*internals, "stringVal");
      out.emplace_back(ExprString{std::move(text)});
    }
  }
  return out;
}

// Accepts null, so callers can pass the result of a struct lookup unchecked; the window then has
// all its defaults.
Window convert_window_def(const Zone& zone, const GenericStruct* w) {
  Window out;
  if (w == nullptr) return out;
  out.name = read_text(*w, "name");
  out.group = read_text(*w, "group");
  out.background = generic_asset_ref_name(zone, *w, "background");
  out.fore_color = read_color4(*w, "foreColor");
  out.back_color = read_color4(*w, "backColor");
  out.border_color = read_color4(*w, "borderColor");
  out.outline_color = read_color4(*w, "outlineColor");
  out.rect = {generic_get_float(*w, "rect::x"),
              generic_get_float(*w, "rect::y"),
              generic_get_float(*w, "rect::w"),
              generic_get_float(*w, "rect::h"),
              narrow<std::uint8_t>(generic_get_int(*w, "rect::horzAlign")),
              narrow<std::uint8_t>(generic_get_int(*w, "rect::vertAlign"))};
  out.style = read_i32(*w, "style");
  out.border = read_i32(*w, "border");
  out.border_size = generic_get_float(*w, "borderSize");
  out.owner_draw = read_i32(*w, "ownerDraw");
  out.owner_draw_flags = read_i32(*w, "ownerDrawFlags");
  // Narrowing to an unsigned type keeps the top bit whichever sign the 64-bit read has:
  // -2147483648 and 2147483648 both give 0x80000000.
  out.static_flags = narrow<std::uint32_t>(generic_get_int(*w, "staticFlags"));
  // Only element 0 of dynamicFlags is carried over.
  out.dynamic_flags = narrow<std::uint32_t>(generic_get_int(*w, "dynamicFlags[0]"));
  return out;
}

Item convert_item_def(const Zone& zone, const GenericStruct& s) {
  Item it;
  it.window = convert_window_def(zone, generic_get_struct(s, "window"));
  it.text = read_text(s, "text");
  it.mouse_enter_text = read_text(s, "mouseEnterText");
  it.mouse_exit_text = read_text(s, "mouseExitText");
  it.mouse_enter = read_text(s, "mouseEnter");
  it.mouse_exit = read_text(s, "mouseExit");
  it.action = read_text(s, "action");
  it.on_accept = read_text(s, "onAccept");
  it.on_focus = read_text(s, "onFocus");
  it.leave_focus = read_text(s, "leaveFocus");
  it.dvar = read_text(s, "dvar");
  it.dvar_test = read_text(s, "dvarTest");
  it.enable_dvar = read_text(s, "enableDvar");
  it.key_handlers = convert_key_handlers(s);
  it.visible_exp = expression_of(s, "visibleExp");
  it.text_exp = expression_of(s, "textExp");
  it.material_exp = expression_of(s, "materialExp");
  it.rect_x_exp = expression_of(s, "rectXExp");
  it.rect_y_exp = expression_of(s, "rectYExp");
  it.rect_w_exp = expression_of(s, "rectWExp");
  it.rect_h_exp = expression_of(s, "rectHExp");
  it.forecolor_a_exp = expression_of(s, "forecolorAExp");
  it.item_type = read_i32(s, "type");
  // Must come after item_type is set, because that value picks the form of the type data.
  it.type_data = type_data(zone, s, it.item_type);
  it.data_type = read_i32(s, "dataType");
  it.font_enum = read_i32(s, "fontEnum");
  it.text_align_mode = read_i32(s, "textAlignMode");
  it.text_align_x = generic_get_float(s, "textalignx");
  it.text_align_y = generic_get_float(s, "textaligny");
  it.text_scale = generic_get_float(s, "textscale");
  it.text_style = read_i32(s, "textStyle");
  it.dvar_flags = read_i32(s, "dvarFlags");
  it.special = generic_get_float(s, "special");
  return it;
}

Menu convert_menu_def(const Zone& zone, const GenericStruct& s) {
  Menu m;
  m.window = convert_window_def(zone, generic_get_struct(s, "window"));
  m.font = read_text(s, "font");
  m.full_screen = generic_get_int(s, "fullScreen") != 0;
  m.blur_radius = generic_get_float(s, "blurRadius");
  m.on_open = read_text(s, "onOpen");
  m.on_close = read_text(s, "onClose");
  m.on_esc = read_text(s, "onESC");
  m.key_handlers = convert_key_handlers(s);
  m.visible_exp = expression_of(s, "visibleExp");
  m.rect_x_exp = expression_of(s, "rectXExp");
  m.rect_y_exp = expression_of(s, "rectYExp");
  m.sound_name = read_text(s, "soundName");
  m.focus_color = read_color4(s, "focusColor");
  m.disable_color = read_color4(s, "disableColor");
  // The number of items is the number of structs found, not a count member, and their order is
  // kept.
  for (const GenericStruct& item : generic_get_structs(s, "items")) m.items.push_back(convert_item_def(zone, item));
  return m;
}

}  // namespace drelk::zone::generic
