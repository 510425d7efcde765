/*
 * Turns zone data into gallery characters, each a name and a list of models with the body first.
 * Harnak scripts are read straight from raw file assets; Grenmark scripts are first gathered into
 * a name-to-text map, so that model aliases can be looked up in other files; converted multiplayer
 * zones give characters by model name pattern. The scripts are searched for fixed pieces of text,
 * not run. Separately, a material index, built once from the install, tells which other zones hold
 * the materials a character's models only reference.
 */
#include "game/gallery/discovery.hpp"

#include <algorithm>
#include <map>

#include <zlib.h>

#include "base/utf8.hpp"
#include "drelk/install/install.hpp"
#include "drelk/optional_zone/convert.hpp"
#include "engine/core/log.hpp"
#include "game/content/zone_routines.hpp"
#include "game/dev/list_filters.hpp"

namespace gallery {
namespace {

// Grenmark's zones this program knows: its four multiplayer maps, the front
// end, then its single-player levels.
constexpr std::string_view kGrenmarkZones[] = {
    "mp_g_compound", "mp_g_paddy", "mp_g_palmetto",  "mp_g_tundra",   "frontend",       "g_embassy",
    "g_river_patrol", "g_snow_base", "g_jungle_camp", "g_cargo_ship", "g_tunnels",      "g_airstrip",
    "g_mountain",    "g_bazaar_city", "g_lab",        "g_village_burn", "g_radio_post", "g_prison_yard",
    "g_docks_night",
};

constexpr std::uint8_t kGrenmarkRawFile = 36;
constexpr std::uint8_t kGrenmarkMaterial = 6;
// Script texts are small; a stream inflating past this is cut here.
constexpr std::size_t kMaxScriptText = 16u << 20;

// The views point into the caller's text, which must outlive them. A text ending in a newline
// gives one more, empty line, and an empty text gives a single empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

// The text after `marker` up to the next double quote (or the end).
std::string quoted_after(std::string_view text, std::size_t at) {
  const std::size_t end = text.find('"', at);
  return std::string(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

bool unwanted(std::string_view name) {
  return name.find("dead") != std::string_view::npos || name.find("dog") != std::string_view::npos ||
         name.find("shepherd") != std::string_view::npos;
}

}  // namespace

std::span<const std::string_view> grenmark_gallery_zones() { return kGrenmarkZones; }

// The body must be a quoted name: setModel(level.bodies[0]) gives no character. The head is the
// first attach line that also holds an empty tag followed by true, so gear attached to a named tag
// is not taken for it.
std::optional<Character> gallery_harnak_character_parse(std::string_view script_name, std::string_view text) {
  constexpr std::string_view kSet = "setModel(\"", kAttach = "attach(\"", kTrue = "\"\", true";
  const std::size_t set = text.find(kSet);
  if (set == std::string_view::npos) return std::nullopt;
  Character c;
  c.models.push_back(quoted_after(text, set + kSet.size()));
  for (std::string_view line : lines_of(text)) {
    const std::size_t at = line.find(kAttach);
    if (at == std::string_view::npos || line.find(kTrue) == std::string_view::npos) continue;
    c.models.push_back(quoted_after(line, at + kAttach.size()));
    break;
  }
  // The prefix is 20 characters long: character/character_rifleman.lsc becomes rifleman.
  std::string_view name = script_name;
  while (name.starts_with("character/character_")) name.remove_prefix(20);
  while (name.ends_with(".lsc")) name.remove_suffix(4);
  c.name = std::string(name);
  return c;
}

std::vector<Character> gallery_harnak_characters(std::span<const drelk::ZoneAsset> assets) {
  std::vector<Character> out;
  for (const drelk::ZoneAsset& a : assets) {
    const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value);
    if (!raw || raw->name.size() <= 19 || !raw->name.starts_with("character/character_")) continue;
    auto c = gallery_harnak_character_parse(raw->name, base::utf8_lossy(raw->bytes));
    if (c && !unwanted(c->name)) out.push_back(std::move(*c));
  }
  return out;
}

std::string gallery_raw_text(std::span<const std::uint8_t> bytes) {
  // Nine bytes are the least that hold byte 8, the first of a possible zlib stream; shorter input
  // is plain text.
  if (bytes.size() < 9 || bytes[8] != 'x') return base::utf8_lossy(bytes);
  std::vector<std::uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  const std::span<const std::uint8_t> in = bytes.subspan(8);
  std::size_t fed = 0;
  std::uint8_t buffer[32768];
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < kMaxScriptText) {
    if (z.avail_in == 0) {
      if (fed == in.size()) break;
      const std::size_t n = std::min<std::size_t>(32768, in.size() - fed);
      z.next_in = const_cast<Bytef*>(in.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    // zlib gives Z_BUF_ERROR when it could make no progress, which is not fatal, so the loop goes
    // round to feed it more or stop.
    if (rc == Z_BUF_ERROR) rc = Z_OK;  // needs more input
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  if (out.size() > kMaxScriptText) out.resize(kMaxScriptText);
  return base::utf8_lossy(out);
}

ScriptTexts gallery_script_texts(const peskar::GrenmarkZone& zone) {
  ScriptTexts out;
  for (const auto& a : zone.assets) {
    if (a.type != kGrenmarkRawFile) continue;
    const bool script = a.name.size() > 9 && a.name.starts_with("character/");
    const bool alias = a.name.size() > 11 && a.name.starts_with("xmodelalias/");
    if (!script && !alias) continue;
    // A later file of the same name replaces the earlier one. Keys keep the folder, as
    // gallery_resolve_model builds them the same way.
    out.insert_or_assign(a.name, gallery_raw_text(drelk::optional_zone::member_bytes(a.value, "buffer")));
  }
  return out;
}

std::optional<std::string> gallery_first_quoted(std::string_view text) {
  const std::size_t open = text.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  return quoted_after(text, open + 1);
}

// Follows one alias: xmodelalias\head_alias::main() becomes the key xmodelalias/head_alias.lsc,
// and the first quoted name in that text is the model, even when the file lists several. An
// expression without an alias gives its own first quoted name, and an unknown alias gives nothing.
std::optional<std::string> gallery_resolve_model(const ScriptTexts& texts, std::string_view expression) {
  constexpr std::string_view kAlias = "xmodelalias\\";
  const std::size_t at = expression.find(kAlias);
  if (at == std::string_view::npos) return gallery_first_quoted(expression);
  std::string_view alias = expression.substr(at + kAlias.size());
  alias = alias.substr(0, alias.find("::"));
  auto it = texts.find("xmodelalias/" + std::string(alias) + ".lsc");
  if (it == texts.end()) return std::nullopt;
  return gallery_first_quoted(it->second);
}

void gallery_drop_unwanted(std::vector<Character>& characters) {
  std::erase_if(characters, [](const Character& c) { return unwanted(c.name); });
}

std::vector<Character> gallery_character_script_parse(const peskar::GrenmarkZone& zone) {
  const ScriptTexts texts = gallery_script_texts(zone);
  std::vector<Character> out;
  for (const auto& [name, text] : texts) {
    // 14 is the length of the folder and the ending together, so the length below can't wrap:
    // character/rifleman.lsc has 22 characters, which leaves 8 for rifleman.
    if (name.size() < 14 || !name.starts_with("character/") || !name.ends_with(".lsc")) continue;
    const std::string_view middle = std::string_view(name).substr(10, name.size() - 14);
    if (middle.find('/') != std::string_view::npos) continue;
    const auto lines = lines_of(text);
    std::optional<std::string> body;
    bool has_set = false;
    for (std::string_view line : lines) {
      const std::size_t at = line.find("setModel");
      if (at == std::string_view::npos) continue;
      has_set = true;
      body = gallery_resolve_model(texts, line.substr(at + 8));
      // The first line with setModel decides, even if its model can't be resolved; the character
      // is then skipped.
      break;
    }
    if (!has_set || !body) continue;
    Character c;
    c.name = std::string(middle);
    c.models.push_back(std::move(*body));
    // A part needs both an attach call and an assignment: gear assigned but not attached is left
    // out, as is a hat attached but never assigned. An alias that can't be resolved costs just
    // that part.
    for (std::string_view part : {"headModel", "hatModel", "gearModel"}) {
      if (text.find("attach(self." + std::string(part)) == std::string::npos) continue;
      const std::string assign = "self." + std::string(part) + " = ";
      for (std::string_view line : lines) {
        const std::size_t at = line.find(assign);
        if (at == std::string_view::npos) continue;
        if (auto m = gallery_resolve_model(texts, line.substr(at + assign.size()))) c.models.push_back(std::move(*m));
        break;
      }
    }
    for (std::string_view line : lines) {
      if (line.find("attach(\"") == std::string_view::npos) continue;
      if (auto m = gallery_first_quoted(line.substr(line.find("attach(") + 7))) c.models.push_back(std::move(*m));
    }
    out.push_back(std::move(c));
  }
  // The map has no fixed order, so the sort is what makes the order of the result predictable.
  std::stable_sort(out.begin(), out.end(), [](const Character& a, const Character& b) { return a.name < b.name; });
  gallery_drop_unwanted(out);
  return out;
}

std::vector<Character> gallery_collect_character_scripts(const drelk::Zone& zone) {
  struct Parts {
    std::vector<std::string> bodies, heads;
  };
  std::map<std::string, Parts> keys;  // byte order
  for (const drelk::ZoneAsset& a : zone.assets) {
    const auto* m = drelk::asset_if<drelk::XModelAsset>(&a.value);
    if (!m || !m->name.starts_with("c_")) continue;
    // Starting at 2 keeps the match out of the c_ prefix: c_rifle_mp_body_a gives the key rifle
    // and the rest body_a.
    const std::size_t mp = m->name.find("_mp_", 2);
    if (mp == std::string::npos) continue;
    const std::string_view rest = std::string_view(m->name).substr(mp + 4);
    Parts& p = keys[m->name.substr(2, mp - 2)];
    if (rest.starts_with("body")) p.bodies.push_back(m->name);
    else if (rest.starts_with("head")) p.heads.push_back(m->name);
  }
  std::vector<Character> out;
  for (auto& [key, p] : keys) {
    std::sort(p.bodies.begin(), p.bodies.end());
    std::sort(p.heads.begin(), p.heads.end());
    for (std::size_t k = 0; k < p.bodies.size(); ++k) {
      const std::string& body = p.bodies[k];
      Character c;
      c.name = key + " " + body.substr(body.rfind("_mp_") + 4);
      c.models.push_back(body);
      // Heads are dealt out in turn over the sorted bodies: with bodies a, b, c and heads x, y the
      // pairs are a-x, b-y, c-x. Without heads the body stands alone.
      if (!p.heads.empty()) c.models.push_back(p.heads[k % p.heads.size()]);
      out.push_back(std::move(c));
    }
  }
  return out;
}

MaterialIndex build_grenmark_material_index(const std::filesystem::path& install) {
  MaterialIndex index;
  std::vector<std::string_view> zones{"common_mp"};
  zones.insert(zones.end(), std::begin(kGrenmarkZones), std::end(kGrenmarkZones));
  for (std::string_view name : zones) {
    auto zone = dev::grenmark_zone_open(install, name);
    if (!zone) continue;
    // try_emplace keeps the first zone that holds a material, so common_mp wins over the later
    // zones. A leading comma marks a mere reference, which doesn't say where the material is.
    for (const auto& a : zone->assets)
      if (a.type == kGrenmarkMaterial && !a.name.starts_with(",")) index.try_emplace(a.name, std::string(name));
  }
  eng::log::info("gallery: {} Grenmark materials indexed", index.size());
  return index;
}

const MaterialIndex& grenmark_material_index() {
  // The first call opens the zones; later calls return the same index, so an install that appears
  // afterwards is not noticed. C++ makes the build happen once even with several threads.
  static const MaterialIndex index = [] {
    auto install = drelk::peskar_install_dir();
    return install ? build_grenmark_material_index(*install) : MaterialIndex{};
  }();
  return index;
}

std::vector<std::string> gallery_unique_model_names(const drelk::Zone& zone, std::string_view zone_name,
                                                    std::span<const Character> characters, const MaterialIndex& index) {
  std::vector<std::string> out;
  for (const Character& c : characters) {
    auto zones = content::referenced_material_zones(zone, std::span(&c.models, 1), index, zone_name);
    out.insert(out.end(), std::make_move_iterator(zones.begin()), std::make_move_iterator(zones.end()));
  }
  // Two characters can need the same zone, and unique removes only equal neighbours, so the sort
  // has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace gallery
