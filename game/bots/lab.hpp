#pragma once
// The bot behaviour switches: experiment names listed in TARNWICK_BOTLAB,
// read once per run. A name is on when the list holds it exactly.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bots {

// The list from a variable's value: split at commas, each piece trimmed of
// Unicode white space, empty pieces dropped (nothing for no value).
std::vector<std::string> bots_lab_parse(std::optional<std::string_view> value);
// The log line's list: ["a", "b"].
std::string bots_lab_text(const std::vector<std::string>& list);

// The run's list, read (and logged when not empty) on first use.
const std::vector<std::string>& bots_lab_list();
bool bots_lab_has(std::string_view name);
// For tests: the next use reads the variable again.
void bots_lab_forget();

}  // namespace bots
