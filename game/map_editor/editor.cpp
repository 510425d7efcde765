/*
 * Keeps the map editor's edits, undo history and status text as functions over an Editor and the
 * caller's list of placed objects. An edit here first checks that it has something to do, then
 * calls map_editor_snapshot, then changes the list and sets layout_changed; a snapshot taken after
 * the change would make undo restore the changed list. append_object and remove_object are the
 * exceptions: they take no snapshot, so their caller has to. Objects are referred to by index,
 * which is why removals and history steps also mend or clear the selection, and removals the
 * respawn marks.
 */
#include "game/map_editor/editor.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "game/state/current_map.hpp"
#include "game/map_editor/actors.hpp"
#include "game/map_editor/palette.hpp"

namespace map_editor {

namespace {

constexpr const char* kLog = "tarnwick::map_editor";
constexpr float kTurnStep = 0.2617994f;  // 15 degrees
// One degree in radians.
constexpr float kFineTurnStep = 0.017453292f;

// The colour key of lamp_edit walks these in order and wraps round, so their order is what the
// user steps through.
constexpr std::array<std::array<float, 3>, 7> kLampPresets = {{
    {1.0f, 0.85f, 0.65f}, {1.0f, 1.0f, 1.0f}, {0.7f, 0.85f, 1.0f}, {1.0f, 0.55f, 0.2f},
    {1.0f, 0.2f, 0.15f},  {0.3f, 1.0f, 0.4f}, {0.3f, 0.45f, 1.0f},
}};

// The selection is a bare index that may outlive the object it pointed to; one past the end counts
// as no selection.
bool valid(const Editor& e, std::span<const LayoutObject> objects) {
  return e.selection && *e.selection < objects.size();
}

// A figure as the status line names it: character, pose and gun; its label
// when the name does not read as a figure.
std::string figure_text(std::string_view name) {
  if (const auto spec = parse_actor_name(name)) return actors::actor_label(*spec, supply::character_catalogue());
  return map_editor_label(name);
}

}  // namespace

Editor editor_state_default() { return Editor{}; }

void map_editor_set_status(Editor& editor, std::string text, float now) {
  eng::log::info_to(kLog, "map editor: {}", text);
  editor.status = std::move(text);
  editor.status_until = now + kStatusSeconds;
}

std::optional<std::string_view> status_message(const Editor& editor, float now) {
  // The view points into editor.status, so it must not be kept across the next
  // map_editor_set_status. A message set at 10 s shows until just before 14 s.
  if (editor.status && now < editor.status_until) return std::string_view(*editor.status);
  return std::nullopt;
}

void map_editor_snapshot(Editor& editor, std::span<const LayoutObject> objects) {
  // The oldest list goes before the new one is added, so the history never grows past kUndoLimit
  // through here.
  if (editor.undo.size() >= kUndoLimit) editor.undo.erase(editor.undo.begin());
  editor.undo.emplace_back(objects.begin(), objects.end());
  editor.redo.clear();
  editor.edited = true;
  editor.unsaved = true;
}

void map_editor_history_step(Editor& editor, std::vector<LayoutObject>& objects, bool undo, float now) {
  auto& source = undo ? editor.undo : editor.redo;
  auto& target = undo ? editor.redo : editor.undo;
  if (source.empty()) {
    map_editor_set_status(editor, undo ? "Nothing to undo" : "Nothing to redo", now);
    return;
  }
  std::vector<LayoutObject> restored = std::move(source.back());
  source.pop_back();
  // The current list goes to the other stack before it is replaced, which is what lets the
  // opposite step bring it back. One list leaves a stack and one enters the other, so both
  // together keep their size.
  target.push_back(std::move(objects));
  objects = std::move(restored);
  // The index belonged to the list just put away and could point to another object, or to none, in
  // the restored one.
  editor.selection.reset();
  editor.layout_changed = true;
  editor.edited = true;
  editor.unsaved = true;
}

std::string current_layout_key(bool campaign_running) {
  return layout::map_name_normalize(state::current_map_name(), campaign_running);
}

void map_editor_save_as(Editor& editor, const layout::Layout& layout, std::string_view key, float now) {
  std::string message = layout::layout_save(key, layout.objects, layout.kept);
  // The message is the only sign of success: it has to begin with "Saved" for the unsaved mark to
  // clear, so a change of wording in layout_save must be matched here. The test comes before the
  // message is moved away.
  if (message.starts_with("Saved")) editor.unsaved = false;
  map_editor_set_status(editor, std::move(message), now);
}

void map_editor_save(Editor& editor, const layout::Layout& layout, bool campaign_running, float now) {
  map_editor_save_as(editor, layout, current_layout_key(campaign_running), now);
}

std::string placed_model_name(const Editor& editor, std::string_view picked) {
  if (layout::layout_entry_kind(picked).kind != layout::ObjectKind::Actor) return std::string(picked);
  auto spec = parse_actor_name(picked);
  if (!spec) return std::string(picked);
  // An empty remembered gun or pose leaves the one in the picked name as it is.
  if (!editor.actor_weapon.empty()) spec->weapon = editor.actor_weapon;
  if (!editor.actor_pose.empty()) spec->animation = editor.actor_pose;
  return actor_spec_name(*spec);
}

std::size_t append_object(Editor& editor, std::vector<LayoutObject>& objects, LayoutObject object) {
  objects.push_back(std::move(object));
  const std::size_t index = objects.size() - 1;
  // The mark is the first index still to be spawned: with 5 already marked, appending at 7 keeps
  // 5, so the objects between are not passed over.
  editor.respawn_from = editor.respawn_from ? std::min(*editor.respawn_from, index) : index;
  return index;
}

void remove_object(Editor& editor, std::vector<LayoutObject>& objects, std::size_t index) {
  if (index >= objects.size()) return;
  objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
  // With object 5 selected, removing 2 moves the selection to 4, removing 5 clears it and removing
  // 7 leaves it alone.
  if (editor.selection) {
    if (*editor.selection == index) editor.selection.reset();
    else if (*editor.selection > index) --*editor.selection;
  }
  // Removing shifts every later record: the respawn rebuilds from the list.
  editor.respawn_indices.clear();
  editor.respawn_from.reset();
  editor.layout_changed = true;
}

bool step_selected(Editor& editor, std::vector<LayoutObject>& objects, int t, int h, int s, bool fine) {
  if (!valid(editor, objects)) return false;
  LayoutObject& o = objects[*editor.selection];
  // Cleared before the test for no change, so a size key alone on a lamp ends there and leaves no
  // empty undo step.
  if (layout::layout_entry_kind(o.name).kind == layout::ObjectKind::Light) s = 0;
  if (t == 0 && h == 0 && s == 0) return false;
  map_editor_snapshot(editor, objects);
  LayoutObject& obj = objects[*editor.selection];
  const float step = fine ? kFineTurnStep : kTurnStep;
  // The turn is multiplied from the left, so it goes about the world's vertical axis even when the
  // object is tilted. Normalizing keeps rounding errors from building up over many steps.
  obj.rotation = glm::normalize(glm::angleAxis(step * static_cast<float>(t), glm::vec3(0, 1, 0)) * obj.rotation);
  obj.position.y += static_cast<float>(h) * (fine ? 0.0254f : 0.1016f);
  // The clamp can make a step irreversible: 9.5 grows to 10 rather than 10.45, and one step back
  // then gives 9.09.
  obj.scale = std::clamp(obj.scale * std::pow(1.1f, static_cast<float>(s)), 0.1f, 10.0f);
  editor.layout_changed = true;
  return true;
}

bool delete_selected(Editor& editor, std::vector<LayoutObject>& objects, float now) {
  if (!valid(editor, objects)) return false;
  map_editor_snapshot(editor, objects);
  const std::size_t index = *editor.selection;
  // Read before the removal, since the record is gone by the time the status is set.
  const std::string label = map_editor_label(objects[index].name);
  remove_object(editor, objects, index);
  editor.selection.reset();
  map_editor_set_status(editor, "Removed " + label, now);
  return true;
}

bool copy_selected(Editor& editor, std::vector<LayoutObject>& objects) {
  if (!valid(editor, objects)) return false;
  map_editor_snapshot(editor, objects);
  LayoutObject copy = objects[*editor.selection];
  copy.position += glm::vec3(0.5f, 0.0f, 0.5f);
  objects.push_back(std::move(copy));
  editor.selection = objects.size() - 1;
  editor.layout_changed = true;
  return true;
}

bool lamp_edit(Editor& editor, std::vector<LayoutObject>& objects, int b, int n, bool colour, bool shadows, float now) {
  if (!valid(editor, objects)) return false;
  if (layout::layout_entry_kind(objects[*editor.selection].name).kind != layout::ObjectKind::Light) return false;
  if (b == 0 && n == 0 && !colour && !shadows) return false;
  map_editor_snapshot(editor, objects);
  LayoutObject& o = objects[*editor.selection];
  auto v = layout::lamp_values(o.extras);
  // Steps multiply, so two up from 1.0 give 1.5625 and two down return to 1.0, unless a limit cuts
  // in.
  v[3] = std::clamp(v[3] * std::pow(1.25f, static_cast<float>(b)), 0.05f, 50.0f);
  v[4] = std::clamp(v[4] * std::pow(1.2f, static_cast<float>(n)), 0.5f, 60.0f);
  if (colour) {
    // Stays 0 when the lamp's colour matches no preset, so a custom colour goes to the first one.
    // From the last preset, (6 + 1) % 7 also leads back to the first.
    std::size_t next = 0;
    for (std::size_t i = 0; i < kLampPresets.size(); ++i) {
      const auto& p = kLampPresets[i];
      if (std::abs(v[0] - p[0]) <= 0.01f && std::abs(v[1] - p[1]) <= 0.01f && std::abs(v[2] - p[2]) <= 0.01f) {
        next = (i + 1) % kLampPresets.size();
        break;
      }
    }
    v[0] = kLampPresets[next][0];
    v[1] = kLampPresets[next][1];
    v[2] = kLampPresets[next][2];
  }
  if (shadows) v[5] = v[5] > 0.5f ? 0.0f : 1.0f;
  // The six values replace the first six; numbers past them stay.
  if (o.extras.size() < v.size()) o.extras.resize(v.size());
  std::copy(v.begin(), v.end(), o.extras.begin());
  editor.layout_changed = true;
  map_editor_set_status(editor,
                        fmt::format("Light: brightness {:.2f}, range {:.1f} m, shadows {}", v[3], v[4],
                                    v[5] > 0.5f ? "on" : "off"),
                        now);
  return true;
}

std::optional<std::size_t> find_hide_entry(const StockModel& stock, std::span<const LayoutObject> objects) {
  // The stock origin is in inches while records hold engine positions, so it is converted before
  // the comparison. The two inches of tolerance absorb rounding, and the position tells apart
  // stock models that share a name.
  const glm::vec3 at = layout::inches_to_engine(stock.origin);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto k = layout::layout_entry_kind(objects[i].name);
    if (k.kind == layout::ObjectKind::Hide && k.text == stock.name && glm::length(objects[i].position - at) <= 0.0508f)
      return i;
  }
  return std::nullopt;
}

void toggle_hide(Editor& editor, std::vector<LayoutObject>& objects, const StockModel& stock, float now) {
  map_editor_snapshot(editor, objects);
  if (auto found = find_hide_entry(stock, objects)) {
    remove_object(editor, objects, *found);
    map_editor_set_status(editor, stock.name + " shown again (from the next load)", now);
  } else {
    LayoutObject hide;
    hide.name = "@hide:" + stock.name;
    // Must be the same conversion find_hide_entry uses, or the next toggle would not find this
    // record and would add a second one.
    hide.position = layout::inches_to_engine(stock.origin);
    objects.push_back(std::move(hide));
    map_editor_set_status(editor, stock.name + " hidden (gone from the next load: save, then reload the map)", now);
  }
  editor.layout_changed = true;
}

bool erase_within(Editor& editor, std::vector<LayoutObject>& objects, glm::vec3 centre) {
  std::vector<std::size_t> hit;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (layout::layout_entry_kind(objects[i].name).kind != layout::ObjectKind::Hide &&
        glm::length(objects[i].position - centre) < editor.brush_radius)
      hit.push_back(i);
  if (hit.empty()) return false;
  map_editor_snapshot(editor, objects);
  // Erased from the highest index down, so the indices still to come stay right: with hits 1 and
  // 3, erasing 1 first would move object 3 to 2.
  for (auto it = hit.rbegin(); it != hit.rend(); ++it) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(*it));
  editor.selection.reset();
  editor.respawn_indices.clear();
  editor.respawn_from.reset();
  editor.layout_changed = true;
  return true;
}

std::string status_text(const Editor& editor, std::span<const LayoutObject> objects, float now,
                        std::optional<std::string_view> loading_zone, bool waiting_for_memory) {
  std::string out;
  if (auto m = status_message(editor, now)) {
    out += *m;
    out += '\n';
  }
  constexpr float kDegrees = 57.29578f;
  if (editor.picked) {
    if (layout::layout_entry_kind(*editor.picked).kind == layout::ObjectKind::Actor) {
      // Goes through placed_model_name, so the line shows the remembered gun and pose the figure
      // will be placed with, not those of the palette entry.
      out += fmt::format("Placing {} (turn {:.0f})\n", figure_text(placed_model_name(editor, *editor.picked)),
                         editor.ghost_yaw * kDegrees);
    } else {
      out += fmt::format("Placing {} (turn {:.0f}, size {:.2f}, brush {:.1f} m)\n", map_editor_label(*editor.picked),
                         editor.ghost_yaw * kDegrees, editor.ghost_scale, editor.brush_radius);
    }
  } else if (valid(editor, objects)) {
    const LayoutObject& o = objects[*editor.selection];
    if (layout::layout_entry_kind(o.name).kind == layout::ObjectKind::Actor)
      out += fmt::format("Selected {}\n", figure_text(o.name));
    else
      out += fmt::format("Selected {} (size {:.2f})\n", map_editor_label(o.name), o.scale);
  }
  // A zone being loaded takes precedence over the wait for memory, so at most one of the two lines
  // shows.
  if (loading_zone) out += fmt::format("Loading {}...\n", *loading_zone);
  else if (waiting_for_memory) out += "Waiting for free memory to load another level\n";
  // Counts every record in the list, hide records included.
  out += fmt::format("{} objects placed{}", objects.size(), editor.unsaved ? " - not saved" : "");
  return out;
}

}  // namespace map_editor
