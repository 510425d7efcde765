/*
 * Works out the mission HUD's texts, opacities and marker position from Campaign and writes them
 * to nodes in the world. campaign_hud_spawn queues the nodes with tag components; the update
 * systems find them again by tag through node_of and skip a node that is absent. The text and
 * alpha functions take the time and the localizer as arguments and touch no world, so tests can
 * call them directly. zone_localize supplies the localizer and keeps its table in statics shared
 * by its callers. Texts, colours and visibilities are compared before they are written, so an
 * unchanged value is left alone.
 */
#include "game/campaign/hud.hpp"

#include "game/settle/settle.hpp"
#include "game/state/ui_focus.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "drelk/generic/convert_read.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/content/content.hpp"
#include "game/hint_font/hint_font.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"

namespace campaign::hud {
namespace {

const glm::vec4 kGold{0.949f, 0.788f, 0.298f, 1.0f};

// Drops the run of '@' and '&' at the front, in any order and number: "@&QUOTE_RUN" becomes
// "QUOTE_RUN". Marks further in stay, and a string of marks alone becomes empty.
std::string strip_quote_marks(std::string_view q) {
  while (!q.empty() && (q.front() == '@' || q.front() == '&')) q.remove_prefix(1);
  return std::string(q);
}

// Returns the first entity with the tag, so each tag is meant for a single node.
template <class Marker>
std::optional<eng::Entity> node_of(eng::World& world) {
  for (auto [e, m] : world.query<const Marker>()) return e;
  return std::nullopt;
}

// Reads first and asks for mutable access only when the text differs. An entity without a Text is
// left as it is.
void set_text(eng::World& world, eng::Entity e, const std::string& text) {
  const auto* t = world.get<eng::Text>(e);
  if (t && t->text != text) world.get_mut<eng::Text>(e)->text = text;
}

// Shown means Inherited, not forced visible, so a child of Root still disappears when
// hud_stands_aside hides Root.
void set_visible(eng::World& world, eng::Entity e, bool visible) {
  const eng::Visibility want = visible ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  const auto* v = world.get<eng::Visibility>(e);
  if (v && *v != want) *world.get_mut<eng::Visibility>(e) = want;
}

eng::Node text_node() {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  return n;
}

}  // namespace

// Localize entries (asset type 22) of the loaded zones, first one of a name
// wins; the table is built once per zone list.
std::optional<Localize> zone_localize(const eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || !content->zones || content->zones->empty()) return std::nullopt;
  using Table = std::unordered_map<std::string, std::string>;
  // A weak pointer, so the cache does not keep unloaded zones alive. Once they are gone lock()
  // gives null, which cannot equal the non-null list checked above, so a new list at the same
  // address still causes a rebuild.
  static std::weak_ptr<const std::vector<drelk::Zone>> built_for;
  static std::shared_ptr<const Table> table;
  if (built_for.lock() != content->zones || !table) {
    auto t = std::make_shared<Table>();
    for (const drelk::Zone& z : *content->zones)
      for (const drelk::ZoneAsset& a : z.assets) {
        const auto* g = a.type == 22 ? std::get_if<drelk::GenericAsset>(&a.value) : nullptr;
        if (!g) continue;
        // emplace leaves an existing key alone, which is what makes the first entry of a name win.
        t->emplace(drelk::zone::generic::read_text(g->value, "name"), drelk::zone::generic::read_text(g->value, "value"));
      }
    table = std::move(t);
    built_for = content->zones;
  }
  // The closure shares ownership of the table, so a localizer already handed out keeps working
  // after a later call builds a new one.
  return Localize([t = table](std::string_view key, std::string_view fallback) {
    const auto it = t->find(std::string(key));
    // An entry with an empty value counts as missing and gives the fallback.
    return it == t->end() || it->second.empty() ? std::string(fallback) : it->second;
  });
}

// level_actors decides the source: the scripts' objective table, or the mission row indexed by
// objective and waypoint.
std::optional<CurrentObjective> current_objective(const Campaign& c) {
  if (c.level_actors) {
    auto shown = [](const ScriptObjective& o) { return o.state == "active" || o.state == "current"; };
    const ScriptObjective* pick = nullptr;
    // The scripts' own choice counts only while its state is a shown one; if objective 1 is
    // current but "done", the search below takes over.
    if (auto it = c.objectives.find(c.current_objective); it != c.objectives.end() && shown(it->second))
      pick = &it->second;
    for (auto it = c.objectives.begin(); !pick && it != c.objectives.end(); ++it)
      if (shown(it->second)) pick = &it->second;
    if (!pick) return std::nullopt;
    // The script's text serves as both key and default, so it is looked up as a localize name and
    // shown literally when no entry has it.
    return CurrentObjective{pick->text, pick->text, pick->position};
  }
  if (c.objective >= c.mission.objectives.size()) return std::nullopt;
  const MissionObjective& o = c.mission.objectives[c.objective];
  CurrentObjective out{o.key, o.text, std::nullopt};
  // Past the last waypoint the objective is still returned, but without a position: its text stays
  // and its marker goes.
  if (c.waypoint < o.waypoints.size()) out.position = o.waypoints[c.waypoint];
  return out;
}

// Only the objective depends on the mission still running; recent messages and the use hint are
// added in other states too. Each of those parts brings its own blank line in front, so without an
// objective the text starts with one.
std::string objective_text(const Campaign& c, float now, const Localize& localize) {
  std::string text;
  if (c.state == MissionState::Playing)
    if (auto o = current_objective(c)) text = "OBJECTIVE\n" + localize(o->key, o->text);
  // The comparison is strict, so a message exactly kScriptMessageSeconds old is already gone.
  // Messages keep the order they have in the campaign.
  for (const auto& [line, at] : c.messages)
    if (now - at < kScriptMessageSeconds) text += "\n\n" + localize(line, line);
  if (c.use_hint) text += "\n\nPress F: " + localize(*c.use_hint, *c.use_hint);
  return text;
}

// The lower of two ramps wins. With d = 0.5 the fade-in gives 0.5; with d = 5.25 the fade-out
// gives (6 - 5.25) / 1.5 = 0.5; in between both reach 1 and the clamp holds it there.
float title_alpha(const Campaign& c, float now) {
  if (!c.start_time || c.state != MissionState::Playing || c.level_actors) return 0;
  const float d = now - *c.start_time;
  return std::clamp(std::min((6.0f - d) / 1.5f, std::min(d, 1.0f)), 0.0f, 1.0f);
}

std::string end_heading(const Campaign& c) {
  return c.state == MissionState::Complete ? "MISSION COMPLETE" : c.state == MissionState::Failed ? "MISSION FAILED" : "";
}

// A completed mission shows its title unlocalized. Otherwise the death quote comes first, but only
// with a localizer, since the quote may be a bare key; without one the failure text is shown as it
// is.
std::string end_body(const Campaign& c, float now, const Localize* localize) {
  std::string first;
  if (c.state == MissionState::Complete) {
    first = c.mission.title;
  } else if (localize && c.dead_quote) {
    const std::string q = strip_quote_marks(*c.dead_quote);
    first = (*localize)(q, q);
  } else {
    first = localize ? (*localize)(c.mission.failure_text, c.mission.failure_text) : c.mission.failure_text;
  }
  // A mission that ended before it got a start time counts as 0 seconds.
  float secs = c.start_time ? c.end_time - *c.start_time : 0.0f;
  // Written as a negated comparison so that NaN becomes 0 along with negative times.
  if (!(secs > 0)) secs = 0;
  // Converting a float beyond the range of uint32 is undefined, so such times are capped before
  // the cast. 75.9 s becomes 75 and prints as 1:15.
  const auto whole = secs >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(secs);
  std::string body = fmt::format("{}\n\nTime  {}:{:02}      Kills  {}", first, whole / 60, whole % 60, c.kills);
  if (now - c.end_time > 2.5f) body += "\n\n\nPress ENTER to continue";
  return body;
}

// Reaches its full 0.72 after 1.5 s; 0.75 s after the end it is 0.5 * 0.72 = 0.36.
float end_background_alpha(const Campaign& c, float now) { return std::min((now - c.end_time) / 1.5f, 1.0f) * 0.72f; }

ObjectiveMarker objective_marker(const eng::World& world) {
  const auto* m = world.try_resource<ObjectiveMarker>();
  return m ? *m : ObjectiveMarker{};
}

// Queues the nodes through commands, so they can be queried only after the commands are applied.
// Without a Campaign nothing is spawned.
void campaign_hud_spawn(eng::World& world) {
  const auto* c = world.try_resource<Campaign>();
  if (!c) return;
  const std::string title = c->mission.title;
  eng::Commands commands = world.commands();
  eng::Node root_node = text_node();
  root_node.width = eng::Val::percent(100);
  root_node.height = eng::Val::percent(100);
  const eng::Entity root = commands.spawn(root_node, Root{});
  auto text = [&](float size, glm::vec4 colour, std::string value) {
    // The shared HUD font once it is loaded, the engine's default before.
    return std::tuple{eng::Text{std::move(value)}, hint_font::hint_text_font(world, size), eng::TextColor{colour},
                      eng::TextShadow{}};
  };
  {
    eng::Node n = text_node();
    n.left = eng::Val::px(28);
    n.top = eng::Val::percent(30);
    n.width = eng::Val::px(420);
    auto [t, f, col, sh] = text(17, glm::vec4(1), "");
    commands.spawn(n, t, f, col, sh, ObjectiveText{}, eng::ChildOf{root});
  }
  {
    auto [t, f, col, sh] = text(15, kGold, "");
    commands.spawn(text_node(), t, f, col, sh, Marker{}, eng::Visibility::Hidden, eng::ChildOf{root});
  }
  {
    eng::Node n = text_node();
    n.top = eng::Val::percent(30);
    n.width = eng::Val::percent(100);
    auto [t, f, col, sh] = text(34, glm::vec4(1), title);
    commands.spawn(n, t, f, col, sh, eng::TextLayout{eng::text::TextAlign::Center, true}, Title{},
                   eng::Visibility::Hidden, eng::ChildOf{root});
  }
  eng::Node end = text_node();
  end.width = eng::Val::percent(100);
  end.height = eng::Val::percent(100);
  end.flex_direction = eng::FlexDirection::Column;
  end.justify_content = eng::JustifyContent::Center;
  end.align_items = eng::AlignItems::Center;
  end.row_gap = eng::Val::px(18);
  // Not a child of Root, so the end screen stays when Root is hidden. It starts transparent and
  // hidden until end_screen_update shows it.
  const eng::Entity screen = commands.spawn(end, eng::BackgroundColor{{0, 0, 0, 0}}, EndScreen{}, eng::Visibility::Hidden);
  {
    auto [t, f, col, sh] = text(46, kGold, "");
    commands.spawn(eng::Node{}, t, f, col, sh, eng::TextLayout{eng::text::TextAlign::Center, true}, EndHeading{},
                   eng::ChildOf{screen});
  }
  {
    auto [t, f, col, sh] = text(19, glm::vec4(1), "");
    commands.spawn(eng::Node{}, t, f, col, sh, eng::TextLayout{eng::text::TextAlign::Center, true}, EndBody{},
                   eng::ChildOf{screen});
  }
}

void objective_text_update(eng::World& world) {
  // Without loaded zones the node keeps the text it had instead of showing raw keys.
  const auto localize = zone_localize(world);
  if (!localize) return;
  const auto node = node_of<ObjectiveText>(world);
  if (!node) return;
  set_text(world, *node, objective_text(world.resource<Campaign>(), world.resource<eng::Time>().elapsed_secs(), *localize));
}

void objective_marker_update(eng::World& world) {
  const Campaign& c = world.resource<Campaign>();
  // Starts with present 0, so a mission that is over or has no point clears the match HUD's
  // marker. This slot is also filled for scripted missions, unlike the text marker below.
  ObjectiveMarker slot;
  if (c.state == MissionState::Playing)
    if (auto o = current_objective(c); o && o->position) slot = {1, *o->position};
  if (const auto* m = world.try_resource<ObjectiveMarker>(); !m || *m != slot) world.insert_resource(slot);
  const auto node = node_of<Marker>(world);
  if (!node) return;
  std::optional<MarkerPlacement> place;
  std::optional<glm::vec3> player;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) player = tf.translation;
  if (player) {
    float scale = 1;
    glm::uvec2 target{0, 0};
    for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
      scale = w.scale_factor > 0 ? w.scale_factor : 1.0f;
      target = w.size;
    }
    // Falls back to the default UI target's size when no primary window gives a width, for example
    // in a world without a window.
    if (target.x == 0)
      if (const auto* t = world.try_resource<eng::UiDefaultTarget>()) target = t->size;
    const Project project = [&](glm::vec3 p) -> std::optional<glm::vec2> {
      if (target.x == 0 || target.y == 0) return std::nullopt;
      // The viewport point is in target pixels and the nodes are placed in logical ones, hence the
      // division: x = 960 at scale 2 becomes 480.
      for (auto [e, cam, tf, proj] : world.query<const eng::Camera, const eng::GlobalTransform,
                                                 const eng::PerspectiveProjection>(eng::With<player::MainCamera>{}))
        if (const auto at = eng::world_to_viewport(cam, tf, proj, target, p)) return *at / scale;
      return std::nullopt;
    };
    place = waypoint_marker(c, project, *player);
  }
  if (!place) {
    set_visible(world, *node, false);
    return;
  }
  set_text(world, *node, place->text);
  // The marker is centred with the size from its computed layout; without one the size is 0 and
  // the top left corner lands on the point. A centre x of 254 and a width of 80 give left = 214.
  const auto* computed = world.get<eng::ComputedNode>(*node);
  const glm::vec2 size = computed ? computed->size : glm::vec2(0);
  eng::Node n = *world.get<eng::Node>(*node);
  n.left = eng::Val::px(place->centre.x - size.x / 2);
  n.top = eng::Val::px(place->centre.y - size.y / 2);
  if (!(n == *world.get<eng::Node>(*node))) *world.get_mut<eng::Node>(*node) = n;
  set_visible(world, *node, true);
}

std::optional<MarkerPlacement> waypoint_marker(const Campaign& c, const Project& project, glm::vec3 player) {
  if (c.level_actors || c.state != MissionState::Playing) return std::nullopt;
  const auto o = current_objective(c);
  if (!o || !o->position) return std::nullopt;
  const Vec3& p = *o->position;
  // Turns the base game's inches with z up into metres with y up: (x, y, z) becomes (x, z, -y) *
  // 0.0254, so (1000, 0, 0) lies 25.4 m along x.
  const glm::vec3 at = glm::vec3(p[0], p[2], -p[1]) * 0.0254f;
  const auto screen = project(at);
  if (!screen) return std::nullopt;
  return MarkerPlacement{fmt::format("[ + ]\n{:.0f} m", glm::length(at - player)), *screen};
}

void title_fade(eng::World& world) {
  const Campaign& c = world.resource<Campaign>();
  if (!c.start_time) return;
  const auto node = node_of<Title>(world);
  if (!node) return;
  const float alpha = title_alpha(c, world.resource<eng::Time>().elapsed_secs());
  if (auto* col = world.get<eng::TextColor>(*node); col && col->color.a != alpha)
    world.get_mut<eng::TextColor>(*node)->color = {1, 1, 1, alpha};
  // At alpha 0 the node is hidden as well, so a faded title is not left as invisible text.
  set_visible(world, *node, alpha > 0);
}

bool mission_hud_aside(const eng::World& world) {
  return state::ui_focus_of(world).menu_open || world.resource<settle::SettleGate>().closed;
}

void hud_stands_aside(eng::World& world) {
  if (const auto root = node_of<Root>(world)) set_visible(world, *root, !mission_hud_aside(world));
}

void end_screen_update(eng::World& world) {
  const Campaign& c = world.resource<Campaign>();
  const auto screen = node_of<EndScreen>(world);
  if (!screen) return;
  // With a next level set the screen stays hidden even though the mission is over.
  if (c.state == MissionState::Playing || c.next_level) {
    set_visible(world, *screen, false);
    return;
  }
  set_visible(world, *screen, true);
  const float now = world.resource<eng::Time>().elapsed_secs();
  const glm::vec4 bg{0, 0, 0, end_background_alpha(c, now)};
  if (auto* b = world.get<eng::BackgroundColor>(*screen); b && b->color != bg)
    world.get_mut<eng::BackgroundColor>(*screen)->color = bg;
  if (const auto heading = node_of<EndHeading>(world)) set_text(world, *heading, end_heading(c));
  const auto localize = zone_localize(world);
  if (const auto body = node_of<EndBody>(world))
    set_text(world, *body, end_body(c, now, localize ? &*localize : nullptr));
}

}  // namespace campaign::hud
