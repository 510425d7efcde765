#include "game/map_editor/actors.hpp"

#include "base/ascii.hpp"

namespace map_editor::actors {

const std::array<PoseRow, 42> kPoses{{
    {"at_ease", "Standing at ease", 0, true},
    {"radio", "Talking, on the radio", 0, true},
    {"guard", "On guard, looking about", 0, true},
    {"random", "Random idles", 1, true},
    {"bored", "Bored: smoke, phone, stretch", 0, true},
    {"smoke", "Smoking", 0, true},
    {"phone", "On his phone", 0, true},
    {"salute", "Saluting", 1, true},
    {"patrol", "Patrolling (walks a beat)", 2, true},
    {"lean_smoke", "Leaning, smoking", 0, true},
    {"check_gun", "Checking his gun (prone)", 1, true},
    {"alert", "Alert, rifle ready", 0, true},
    {"cqb", "Close quarters, ready", 0, true},
    {"signals", "Hand signals", 1, true},
    {"wave", "Waving the squad on", 1, true},
    {"crouch", "Crouched, at ease", 0, true},
    {"cover_crouch", "Behind cover, crouched", 0, true},
    {"cover_stand", "Behind cover, standing", 0, true},
    {"corner", "Leaning round a corner", 0, true},
    {"gunner", "Machine gunner", 0, true},
    {"briefing_1", "Briefing (DEZ 1)", 0, true},
    {"briefing_2", "Briefing (DEZ 2)", 0, true},
    {"briefing_3", "Briefing (DEZ 3)", 0, true},
    {"briefing_lead", "Briefing, the lead", 0, true},
    {"briefing_talk", "Briefing, talking and pointing", 0, false},
    {"laptop", "At a laptop", 0, false},
    {"passenger", "Sitting (vehicle passenger)", 0, false},
    {"bench", "Sitting on a bench", 0, false},
    {"sleeper", "Asleep in a chair", 0, false},
    {"slumped", "Asleep, slumped", 0, false},
    {"chess_a", "Playing chess (white)", 0, false},
    {"chess_b", "Playing chess (black)", 0, false},
    {"binoculars", "Binoculars", 0, false},
    {"phone_call", "Making a call", 0, false},
    {"spotter", "Spotter, waving", 0, true},
    {"jeer", "Guard, jeering", 0, true},
    {"cower", "Cowering", 1, false},
    {"unarmed", "Standing, no gun", 0, false},
    {"unarmed_crouch", "Crouched, no gun", 0, false},
    {"wounded", "Wounded, on his back", 0, false},
    {"waiting", "Waiting, waving over", 0, true},
    {"dealer", "Arms dealer", 0, false},
}};

namespace {
std::size_t wrap(std::size_t row, int step, std::size_t count) {
  const long long n = static_cast<long long>(count);
  long long r = (static_cast<long long>(row) + step) % n;
  if (r < 0) r += n;
  return static_cast<std::size_t>(r);
}
const supply::CharacterRow* find_character(std::string_view key, std::span<const supply::CharacterRow> rows) {
  const std::string lower = base::to_ascii_lower(key);
  for (const auto& row : rows)
    if (base::to_ascii_lower(row.key) == lower) return &row;
  return nullptr;
}
}  // namespace

std::size_t pose_row(std::string_view key) {
  for (std::size_t i = 0; i < kPoses.size(); ++i)
    if (kPoses[i].key == key) return i;
  return 0;
}

std::size_t gun_row(std::string_view spec) {
  for (std::size_t i = 0; i < kGuns.size(); ++i)
    if (kGuns[i].spec == spec) return i;
  return 0;
}

void step_pose(ActorSpec& spec, int step) { spec.pose = kPoses[wrap(pose_row(spec.pose), step, kPoses.size())].key; }

void step_gun(ActorSpec& spec, int step) { spec.gun = kGuns[wrap(gun_row(spec.gun), step, kGuns.size())].spec; }

void step_character(ActorSpec& spec, int step, std::span<const supply::CharacterRow> characters) {
  std::vector<const supply::CharacterRow*> list;
  for (const auto& row : characters)
    if (!row.grenmark) list.push_back(&row);
  if (list.empty()) return;
  std::size_t at = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->key == spec.character) {
      at = i;
      break;
    }
  spec.character = list[wrap(at, step, list.size())]->key;
}

std::optional<std::string> carried_gun(const ActorSpec& spec, std::span<const supply::CharacterRow> characters) {
  if (!kPoses[pose_row(spec.pose)].armed) return std::nullopt;
  if (spec.gun == "-") return std::nullopt;
  if (spec.gun != "auto") return spec.gun;
  if (const auto* row = find_character(spec.character, characters)) {
    const std::string key = base::to_ascii_lower(row->key);
    for (std::string_view side : {"spetsnaz", "opfor", "ultranat"})
      if (key.starts_with(side)) return std::string("ak47:");
  }
  return std::string("m4:");
}

std::string describe(const ActorSpec& spec, std::span<const supply::CharacterRow> characters) {
  const auto* row = find_character(spec.character, characters);
  const std::string who = row ? row->display_name : spec.character;
  const std::string pose = base::to_ascii_lower(kPoses[pose_row(spec.pose)].label);
  std::string gun = "no gun";
  if (const auto carried = carried_gun(spec, characters)) {
    gun = *carried;
    for (const GunRow& g : kGuns)
      if (g.spec == *carried) gun = g.label;
  }
  return who + ", " + pose + " (" + gun + ")";
}

bool figure_step(Editor& editor, std::vector<LayoutObject>& objects, int p, int c, int g,
                 std::span<const supply::CharacterRow> characters, float now) {
  if (p == 0 && c == 0 && g == 0) return false;
  auto apply = [&](ActorSpec& spec) {
    step_pose(spec, (p > 0) - (p < 0));
    step_character(spec, (c > 0) - (c < 0), characters);
    if (g != 0) step_gun(spec, (g > 0) - (g < 0));
  };
  if (editor.picked && editor.picked->starts_with("@actor:")) {
    auto spec = actor_spec_parse(placed_model_name(editor, *editor.picked));
    if (!spec) return false;
    apply(*spec);
    editor.actor_weapon = spec->gun;
    editor.actor_pose = spec->pose;
    if (c != 0) {
      editor.picked = "@actor:" + spec->character;
      editor.panel_dirty = true;
    }
    map_editor_set_status(editor, "Next: " + describe(*spec, characters), now);
    return true;
  }
  if (editor.picked || !editor.selection || *editor.selection >= objects.size()) return false;
  const std::size_t index = *editor.selection;
  auto spec = actor_spec_parse(objects[index].name);
  if (!spec) return false;
  apply(*spec);
  map_editor_snapshot(editor, objects);
  objects[index].name = actor_spec_name(*spec);
  editor.actor_weapon = spec->gun;
  editor.actor_pose = spec->pose;
  editor.respawn_indices.push_back(index);
  map_editor_set_status(editor, describe(*spec, characters), now);
  return true;
}

}  // namespace map_editor::actors
