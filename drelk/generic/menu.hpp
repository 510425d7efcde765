/*
 * Declares records that own all they hold, and the functions that fill them from generic structs.
 * A Menu contains its Window, key handlers, expressions and Items by value, and an Item reuses the
 * same Window, KeyHandler and Expression types. Texts and asset names are std::string copies, so a
 * result can be kept after the zone it came from is gone. convert_menu_def reaches the other
 * converters, which can also be called alone.
 */
#pragma once
// Menus of the outside game (menuDef_t assets read through the schema)
// converted into plain menu, window and item records. Conversion never fails:
// a missing member or a value of another kind gives the field's default.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk::zone::generic {

using Color4 = std::array<float, 4>;

// The converter fills this by position, so changing the member order would silently swap values.
// The same holds for ListColumn and EditField.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  std::uint8_t horz_align = 0, vert_align = 0;
  // Compares member by member with float equality, so a rect holding NaN is not equal even to
  // itself.
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Window {
  std::string name, group;
  // Empty when the member gives no asset reference. The name and group texts make no such
  // difference: missing and empty both read as "".
  std::optional<std::string> background;
  Color4 fore_color{}, back_color{}, border_color{}, outline_color{};
  Rect rect;
  std::int32_t style = 0, border = 0;
  float border_size = 0;
  std::int32_t owner_draw = 0, owner_draw_flags = 0;
  std::uint32_t static_flags = 0, dynamic_flags = 0;
  friend bool operator==(const Window&, const Window&) = default;
};

struct KeyHandler {
  std::int32_t key = 0;
  std::string action;
  friend bool operator==(const KeyHandler&, const KeyHandler&) = default;
};

// Operators and operands have a type each, so the alternative held by an ExprEntry says what the
// entry is without a separate tag.
struct ExprOp {
  std::uint8_t op = 0;
  friend bool operator==(const ExprOp&, const ExprOp&) = default;
};
struct ExprInt {
  std::int32_t value = 0;
  friend bool operator==(const ExprInt&, const ExprInt&) = default;
};
struct ExprFloat {
  float value = 0;
  friend bool operator==(const ExprFloat&, const ExprFloat&) = default;
};
// Also stands for operands whose data type is neither 0 nor 1, so an empty value can mean that no
// text was found.
struct ExprString {
  std::string value;
  friend bool operator==(const ExprString&, const ExprString&) = default;
};
using ExprEntry = std::variant<ExprOp, ExprInt, ExprFloat, ExprString>;
using Expression = std::vector<ExprEntry>;

struct ListColumn {
  std::int32_t pos = 0, width = 0, max_chars = 0, alignment = 0;
  friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

// Holds at most 16 columns after conversion.
struct ListBox {
  std::vector<ListColumn> columns;
  float element_width = 0, element_height = 0;
  std::int32_t element_style = 0;
  std::string on_double_click;
  bool not_selectable = false, no_scroll_bars = false;
  Color4 select_border{}, disable_color{};
  std::optional<std::string> select_icon;
  friend bool operator==(const ListBox&, const ListBox&) = default;
};
struct EditField {
  float min_val = 0, max_val = 0, def_val = 0;
  std::int32_t max_chars = 0, max_paint_chars = 0;
  friend bool operator==(const EditField&, const EditField&) = default;
};
// The three lists are matched by index and hold at most 32 entries. The text lists can be shorter
// than dvar_value, so check each size before indexing.
struct Multi {
  std::vector<std::string> dvar_list, dvar_str;
  std::vector<float> dvar_value;
  bool str_def = false;
  friend bool operator==(const Multi&, const Multi&) = default;
};
struct EnumDvar {
  std::string name;
  friend bool operator==(const EnumDvar&, const EnumDvar&) = default;
};
using ItemTypeData = std::variant<std::monostate, ListBox, EditField, Multi, EnumDvar>;

struct Item {
  Window window;
  std::string text, mouse_enter_text, mouse_exit_text, mouse_enter, mouse_exit;
  std::string action, on_accept, on_focus, leave_focus;
  std::string dvar, dvar_test, enable_dvar;
  std::vector<KeyHandler> key_handlers;
  Expression visible_exp, text_exp, material_exp, rect_x_exp, rect_y_exp, rect_w_exp, rect_h_exp, forecolor_a_exp;
  // The alternative follows item_type, but is monostate when the data for that type is missing.
  ItemTypeData type_data;
  std::int32_t item_type = 0, data_type = 0, font_enum = 0, text_align_mode = 0;
  float text_align_x = 0, text_align_y = 0, text_scale = 0;
  std::int32_t text_style = 0, dvar_flags = 0;
  float special = 0;
};

struct Menu {
  Window window;
  std::string font;
  bool full_screen = false;
  float blur_radius = 0;
  std::string on_open, on_close, on_esc;
  std::vector<KeyHandler> key_handlers;
  Expression visible_exp, rect_x_exp, rect_y_exp;
  std::string sound_name;
  Color4 focus_color{}, disable_color{};
  std::vector<Item> items;
};

Menu convert_menu_def(const Zone& zone, const GenericStruct& menu);
Item convert_item_def(const Zone& zone, const GenericStruct& item);
// A null window is allowed and gives a default Window.
Window convert_window_def(const Zone& zone, const GenericStruct* window);
std::vector<KeyHandler> convert_key_handlers(const GenericStruct& owner);
Expression convert_expression(std::span<const GenericStruct> entries);
Color4 read_color4(const GenericStruct& s, std::string_view member);

}  // namespace drelk::zone::generic
