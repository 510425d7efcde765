#pragma once
// Menu scripts cut into pieces: a flat token list keeping the separators the
// interpreter needs (";", "(", ")", ","), and a command list split only at
// semicolons. Quoted strings take backslash-quote as a quote; letter case is
// left alone.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ui {

struct ScriptText {
  std::string text;
  friend bool operator==(const ScriptText&, const ScriptText&) = default;
};
struct ScriptPunct {
  char sign = ';';
  friend bool operator==(const ScriptPunct&, const ScriptPunct&) = default;
};
using ScriptToken = std::variant<ScriptText, ScriptPunct>;
using ScriptCommand = std::vector<std::string>;

std::vector<ScriptToken> menu_script_tokenize(std::string_view text);
std::vector<ScriptCommand> menu_script_split_commands(std::string_view text);

}  // namespace ui
