/*
 * Steps the pose, character and gun of actor figures and works out what a figure carries and how
 * it is described. A figure is an ActorSpec of three strings, and each step looks its string up in
 * a table, moves with wrap-around and writes the new row's string back. figure_step is the entry
 * for the keys: it changes either the picked name for the next placement or the selected object,
 * whose name holds the whole spec. The status text goes through the same gun choice as
 * actor_weapon_spec, so it names the gun that function returns.
 */
#include "game/map_editor/actors.hpp"

#include "base/ascii.hpp"

namespace map_editor::actors {

namespace {
// The campaign zones holding the poses' clips: the one common to the levels
// and eight single levels.
constexpr std::string_view kCommon = "common", kLevelA = "gallowmoor", kLevelB = "hollowmere",
                           kLevelC = "ashgrove", kLevelD = "marrowfield", kLevelE = "stoneharrow",
                           kLevelF = "duskwell", kLevelG = "thornbury", kLevelH = "brackwater";
}  // namespace

// Row order is the stepping order, and row 0 stands in for any unknown key. Placed figures keep
// the pose key in their object name, so renaming a key here turns existing figures with that pose
// into the first row's. The array size is fixed: a row removed without lowering 42 leaves an empty
// row at the end, which stepping would reach.
const std::array<PoseRow, 42> actor_anim_table{{
    {"at_ease", "Standing at ease", 0, true, kCommon,
     "casual_stand_idle casual_stand_idle_twitch casual_stand_idle_twitchb"},
    {"radio", "Talking, on the radio", 0, true, kCommon,
     "casual_stand_v2_idle casual_stand_v2_twitch_talk casual_stand_v2_twitch_radio casual_stand_v2_twitch_shift"},
    {"guard", "On guard, looking about", 0, true, kCommon,
     "patrolstand_idle patrolstand_look patrolstand_twitch"},
    {"random", "Random idles", 1, true, kCommon,
     "casual_stand_idle casual_stand_idle_twitch casual_stand_v2_idle casual_stand_v2_twitch_talk casual_stand_v2_twitch_radio casual_stand_v2_twitch_shift patrolstand_look patrolstand_twitch cqb_stand_twitch"},
    {"bored", "Bored: smoke, phone, stretch", 0, true, kLevelA,
     "patrol_bored_idle patrol_bored_idle_smoke patrol_bored_idle_cellphone patrol_bored_twitch_stretch patrol_bored_twitch_checkphone patrol_bored_twitch_bug"},
    {"smoke", "Smoking", 0, true, kLevelA,
     "patrol_bored_idle_smoke"},
    {"phone", "On his phone", 0, true, kLevelA,
     "patrol_bored_idle_cellphone patrol_bored_twitch_checkphone"},
    {"salute", "Saluting", 1, true, kLevelA,
     "patrol_bored_idle patrol_bored_twitch_salute"},
    {"patrol", "Patrolling (walks a beat)", 2, true, kLevelA,
     "patrol_bored_patrolwalk patrol_bored_idle patrol_bored_idle_smoke patrol_bored_twitch_stretch"},
    {"lean_smoke", "Leaning, smoking", 0, true, kLevelA,
     "parabolic_leaning_guy_smoking_idle parabolic_leaning_guy_smoking_twitch"},
    {"check_gun", "Checking his gun (prone)", 1, true, kCommon,
     "prone_twitch_ammocheck prone_twitch_ammocheck2 prone_idle"},
    {"alert", "Alert, rifle ready", 0, true, kCommon,
     "exposed_idle_alert_v1 exposed_idle_alert_v2 exposed_idle_alert_v3"},
    {"cqb", "Close quarters, ready", 0, true, kCommon,
     "cqb_stand_idle cqb_stand_twitch"},
    {"signals", "Hand signals", 1, true, kLevelB,
     "cqb_stand_signal_twitch_check cqb_stand_signal_twitch_look cqb_stand_signal_twitch_quicklook cqb_stand_signal_twitch_shift"},
    {"wave", "Waving the squad on", 1, true, kLevelB,
     "stand_exposed_wave_on_me stand_exposed_wave_go stand_exposed_wave_move_up stand_exposed_wave_halt"},
    {"crouch", "Crouched, at ease", 0, true, kCommon,
     "casual_crouch_idle casual_crouch_twitch casual_crouch_point"},
    {"cover_crouch", "Behind cover, crouched", 0, true, kCommon,
     "covercrouch_hide_idle covercrouch_twitch_1 covercrouch_twitch_2 covercrouch_twitch_3 covercrouch_twitch_4"},
    {"cover_stand", "Behind cover, standing", 0, true, kCommon,
     "coverstand_hide_idle coverstand_hide_idle_twitch01 coverstand_hide_idle_twitch02 coverstand_hide_idle_twitch03 coverstand_hide_idle_twitch04"},
    {"corner", "Leaning round a corner", 0, true, kCommon,
     "cornerstndl_lean_idle"},
    {"gunner", "Machine gunner", 0, true, kCommon,
     "saw_gunner_idle"},
    {"briefing_1", "Briefing (DEZ 1)", 0, true, kLevelC,
     "briefing_dez_idle_1"},
    {"briefing_2", "Briefing (DEZ 2)", 0, true, kLevelC,
     "briefing_dez_idle_2"},
    {"briefing_3", "Briefing (DEZ 3)", 0, true, kLevelC,
     "briefing_dez_idle_3"},
    {"briefing_lead", "Briefing, the lead", 0, true, kLevelC,
     "briefing_lead_idle"},
    {"briefing_talk", "Briefing, talking and pointing", 0, false, kLevelC,
     "briefing_talk_idle briefing_talk_point briefing_talk_nod briefing_talk_shrug"},
    {"laptop", "At a laptop", 0, false, kLevelC,
     "laptop_operator_idle laptop_operator_type laptop_operator_look"},
    {"passenger", "Sitting (vehicle passenger)", 0, false, kLevelC,
     "humvee_passenger_idle_l"},
    {"bench", "Sitting on a bench", 0, false, kLevelC,
     "bm21_guy1_idle"},
    {"sleeper", "Asleep in a chair", 0, false, kLevelA,
     "parabolic_guard_sleeper_idle"},
    {"slumped", "Asleep, slumped", 0, false, kLevelB,
     "sleeping_slumped_idle sleeping_slumped_twitch"},
    {"chess_a", "Playing chess (white)", 0, false, kLevelA,
     "parabolic_chessgame_idle_a"},
    {"chess_b", "Playing chess (black)", 0, false, kLevelA,
     "parabolic_chessgame_idle_b"},
    {"binoculars", "Binoculars", 0, false, kLevelA,
     "parabolic_binoculars_idle"},
    {"phone_call", "Making a call", 0, false, kLevelD,
     "parabolic_phoneguy_idle"},
    {"spotter", "Spotter, waving", 0, true, kLevelE,
     "spotter_idle spotter_wave"},
    {"jeer", "Guard, jeering", 0, true, kLevelF,
     "guard_jeer_idle guard_jeer_twitch"},
    {"cower", "Cowering", 1, false, kLevelF,
     "unarmed_cowerstand_idle unarmed_cowercrouch_idle"},
    {"unarmed", "Standing, no gun", 0, false, kCommon,
     "standunarmed_idle_loop"},
    {"unarmed_crouch", "Crouched, no gun", 0, false, kCommon,
     "unarmed_crouch_idle1 unarmed_crouch_twitch1"},
    {"wounded", "Wounded, on his back", 0, false, kCommon,
     "dying_back_idle"},
    {"waiting", "Waiting, waving over", 0, true, kLevelG,
     "waiting_soldier_idle waiting_soldier_wave_over waiting_soldier_look"},
    {"dealer", "Arms dealer", 0, false, kLevelH,
     "arms_dealer_idle"},
}};

namespace {
// The sum is done in signed arithmetic, since a step back from row 0 would wrap an unsigned value.
// Count must not be zero.
std::size_t wrap(std::size_t row, int step, std::size_t count) {
  const long long n = static_cast<long long>(count);
  long long r = (static_cast<long long>(row) + step) % n;
  // In C++ the remainder takes the sign of the dividend: row 0 with step -1 of 42 gives -1, and
  // adding 42 makes it 41, the last row.
  if (r < 0) r += n;
  return static_cast<std::size_t>(r);
}
// Ignores ASCII case and returns the first match, or null. The pointer refers into the caller's
// rows and lasts no longer than they do.
const supply::CharacterRow* find_character(std::string_view key, std::span<const supply::CharacterRow> rows) {
  const std::string lower = base::to_ascii_lower(key);
  for (const auto& row : rows)
    if (base::to_ascii_lower(row.key) == lower) return &row;
  return nullptr;
}
}  // namespace

// The results are views into row.clips, not copies, so the text behind the row must outlive them.
std::vector<std::string_view> pose_clips(const PoseRow& row) {
  std::vector<std::string_view> out;
  for (std::string_view rest = row.clips; !rest.empty();) {
    const auto space = rest.find(' ');
    // A space at position 0 comes from a leading or doubled space and yields no clip: "a  b" gives
    // just "a" and "b".
    if (space != 0) out.push_back(rest.substr(0, space));
    // This must leave the loop before the line below: npos + 1 overflows to 0, so nothing would be
    // removed and the last clip would be added forever.
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return out;
}

// The match is exact, and a result of 0 does not tell the first pose from an unknown key.
std::size_t pose_row(std::string_view key) {
  for (std::size_t i = 0; i < actor_anim_table.size(); ++i)
    if (actor_anim_table[i].key == key) return i;
  return 0;
}

// Specs are compared whole, colon included, so "m4" does not match "m4:". An unlisted gun counts
// as "auto", and one step forward from it gives "-".
std::size_t gun_row(std::string_view spec) {
  for (std::size_t i = 0; i < actor_weapon_table.size(); ++i)
    if (actor_weapon_table[i].spec == spec) return i;
  return 0;
}

void actor_step_animation(ActorSpec& spec, int step) { spec.animation = actor_anim_table[wrap(pose_row(spec.animation), step, actor_anim_table.size())].key; }

void actor_step_weapon(ActorSpec& spec, int step) { spec.weapon = actor_weapon_table[wrap(gun_row(spec.weapon), step, actor_weapon_table.size())].spec; }

// Steps through a filtered list, so positions count only the rows that are not Grenmark's. With
// three such rows, a step forward from the last returns to the first.
void actor_step_character(ActorSpec& spec, int step, std::span<const supply::CharacterRow> characters) {
  std::vector<const supply::CharacterRow*> list;
  for (const auto& row : characters)
    if (!row.grenmark) list.push_back(&row);
  // Leaves the character as it was, and keeps wrap from dividing by zero.
  if (list.empty()) return;
  std::size_t at = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->key == spec.character) {
      at = i;
      break;
    }
  spec.character = list[wrap(at, step, list.size())]->key;
}

// The order of the tests decides: an unarmed pose overrides even a gun named outright, then "-"
// means none, then any other named gun is returned without a check against the table. Only "auto"
// looks at the character, and one that is not in the catalogue gets the M4.
std::optional<std::string> actor_weapon_spec(const ActorSpec& spec, std::span<const supply::CharacterRow> characters) {
  if (!actor_anim_table[pose_row(spec.animation)].armed) return std::nullopt;
  if (spec.weapon == "-") return std::nullopt;
  if (spec.weapon != "auto") return spec.weapon;
  if (const auto* row = find_character(spec.character, characters)) {
    const std::string key = base::to_ascii_lower(row->key);
    // The opposing sides, and the base game's three named enemy leaders.
    for (std::string_view side : {"spetsnaz", "opfor", "ultranat", "vask_warlord", "kordan_general", "zhelkin_lieutenant"})
      if (key.starts_with(side)) return std::string("ak47:");
  }
  return std::string("m4:");
}

// Every part has a fallback: an unknown character shows its key, an unknown pose the first row's
// label, and an unlisted gun its raw spec, such as "deagle:".
std::string actor_label(const ActorSpec& spec, std::span<const supply::CharacterRow> characters) {
  const auto* row = find_character(spec.character, characters);
  const std::string who = row ? row->display_name : spec.character;
  const std::string pose = base::to_ascii_lower(actor_anim_table[pose_row(spec.animation)].label);
  std::string gun = "no gun";
  if (const auto carried = actor_weapon_spec(spec, characters)) {
    // The raw spec is set first and replaced only if a row matches. "auto" has already been
    // resolved by then, so its own label does not appear here.
    gun = *carried;
    for (const GunRow& g : actor_weapon_table)
      if (g.spec == *carried) gun = g.label;
  }
  return who + ", " + pose + " (" + gun + ")";
}

// A picked figure name takes precedence over the selection, and the two are never changed in the
// same call.
bool figure_step(Editor& editor, std::vector<LayoutObject>& objects, int p, int c, int g,
                 std::span<const supply::CharacterRow> characters, float now) {
  if (p == 0 && c == 0 && g == 0) return false;
  auto apply = [&](ActorSpec& spec) {
    actor_step_animation(spec, (p > 0) - (p < 0));
    actor_step_character(spec, (c > 0) - (c < 0), characters);
    // Stepping by 0 is not neutral for a value outside the table, as it turns into the first row.
    // The test on g keeps an unlisted gun when only the pose or character moves.
    if (g != 0) actor_step_weapon(spec, (g > 0) - (g < 0));
  };
  if (editor.picked && editor.picked->starts_with("@actor:")) {
    auto spec = parse_actor_name(placed_model_name(editor, *editor.picked));
    if (!spec) return false;
    apply(*spec);
    // A picked name holds just the character, so the new gun and pose are kept in the editor's own
    // fields.
    editor.actor_weapon = spec->weapon;
    editor.actor_pose = spec->animation;
    // Without a character step the picked name is still right, and the panel need not be rebuilt
    // for it.
    if (c != 0) {
      editor.picked = "@actor:" + spec->character;
      editor.panel_dirty = true;
    }
    map_editor_set_status(editor, "Next: " + actor_label(*spec, characters), now);
    return true;
  }
  // Anything else that is picked blocks changes to the selected object. The index is checked
  // because the selection may point past the end of the list.
  if (editor.picked || !editor.selection || *editor.selection >= objects.size()) return false;
  const std::size_t index = *editor.selection;
  auto spec = parse_actor_name(objects[index].name);
  if (!spec) return false;
  apply(*spec);
  // The snapshot comes after the name has parsed and before it is overwritten: a selected object
  // that is no figure adds no undo step, and undo gets the old name back.
  map_editor_snapshot(editor, objects);
  objects[index].name = actor_spec_name(*spec);
  // The next figure placed starts from the gun and pose just given to this one.
  editor.actor_weapon = spec->weapon;
  editor.actor_pose = spec->animation;
  // Only this index is queued, so the other figures are not respawned for the change.
  editor.respawn_indices.push_back(index);
  map_editor_set_status(editor, actor_label(*spec, characters), now);
  return true;
}

}  // namespace map_editor::actors
