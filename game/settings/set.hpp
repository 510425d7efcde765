#pragma once
// The set message: how a setting of the player's settings record is changed,
// by whoever changes it. Light, for the senders' records.
#include <cstdint>
#include <string>

namespace settings {

// Where a set comes from: the menus (their pages and scripts), the console's
// set commands, the player's settings file as it is read, or a run or the
// environment.
enum class SetFrom : std::uint8_t { Menus, Console, File, Run };

// Message: one setting to take a text. The settings' one applier puts it in
// the setting store (the name lower-cased) in the frame it is sent; a text
// equal to the stored one changes nothing.
struct Set {
  std::string name;
  std::string value;
  SetFrom from = SetFrom::Menus;
};

}  // namespace settings
