#pragma once
// The base-game weapon that stands in for a weapon of one of the optional
// games when this installation cannot build it.
#include <functional>
#include <string>
#include <string_view>

namespace content {
struct Content;
}

namespace bots {

// `buildable` says whether this installation can build a weapon name.
std::string class_weapon_fallback_with(std::string_view name, const std::function<bool(std::string_view)>& buildable);
// The same against the loaded content's weapons.
std::string class_weapon_fallback(const content::Content& content, std::string_view name);

}  // namespace bots
