/*
 * Draws the running level script's HUD elements as UI nodes, once per frame. script_hud_draw takes
 * a snapshot list from the script runner, grows the pool to match, hides the surplus nodes and
 * passes each remaining node with its snapshot to draw_one. There the text is localized, has its
 * command tokens replaced, is cut to its visible letters and is split into coloured child spans,
 * while shader names become images through a cache. The ScriptHud component on each node remembers
 * the text and shader last applied, so spans and images are rebuilt only on a change. Position and
 * size come from hud_align_coord.
 */
#include "game/campaign/scripthud.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/loading.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/campaign/script.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/settle/settle.hpp"
#include "game/state/phase.hpp"
#include "game/state/ui_focus.hpp"
#include "nimbra/modern_water/water_set.hpp"

namespace campaign::scripthud {
namespace {

namespace lvl = lsc::level;

// Element i is drawn at kBaseZ + i, so a later element covers an earlier one.
constexpr int kBaseZ = 100;

// The share of the element's own width that lies left of its anchor; an unknown word counts as
// left.
float align_factor_x(std::string_view a) { return a == "right" ? 1.0f : a == "center" ? 0.5f : 0.0f; }
float align_factor_y(std::string_view a) { return a == "middle" ? 0.5f : a == "bottom" ? 1.0f : 0.0f; }

// The window's logical size; headless runs draw into the default target.
std::optional<std::pair<float, float>> screen_size(eng::World& world) {
  // A 2560 x 1440 window at scale 2 gives 1280 x 720; a scale of zero or less is taken as 1.
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    const float scale = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    return std::pair{static_cast<float>(w.size.x) / scale, static_cast<float>(w.size.y) / scale};
  }
  if (const auto* t = world.try_resource<eng::UiDefaultTarget>(); t && t->size.x > 0 && t->size.y > 0)
    return std::pair{static_cast<float>(t->size.x), static_cast<float>(t->size.y)};
  return std::nullopt;
}

// Starts hidden, with a default ScriptHud that matches the empty text and the absent image, so the
// first draw_one sees any real text or shader as a change. The font, colour and shadow given here
// are overwritten by that draw.
eng::Entity spawn_pool_node(eng::World& world) {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.flex_direction = eng::FlexDirection::Row;
  return world.spawn(n, eng::Text{}, eng::TextFont{{}, 20}, eng::TextColor{glm::vec4(1)},
                     eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}}, eng::ZIndex{kBaseZ}, eng::BackgroundColor{},
                     eng::Visibility::Hidden, ScriptHud{});
}

// Compares through the const get first and calls get_mut only for a differing value, so an
// unchanged element writes nothing. C needs operator==.
template <class C>
void set_if_different(eng::World& world, eng::Entity e, const C& value) {
  const C* now = world.get<C>(e);
  if (!now) {
    world.insert(e, value);
  } else if (!(*now == value)) {
    *world.get_mut<C>(e) = value;
  }
}

// Inherited, not forced visible, so the node still follows a hidden parent; the spans follow their
// node in the same way.
void set_shown(eng::World& world, eng::Entity e, bool shown) {
  set_if_different(world, e, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden);
}

// Returns a copy, because rebuild_spans despawns these entities while walking the list. Children
// without a SpanCode are left out and so survive a rebuild.
std::vector<eng::Entity> span_children(eng::World& world, eng::Entity e) {
  std::vector<eng::Entity> out;
  if (const auto* kids = world.get<eng::Children>(e))
    for (const eng::Entity c : *kids)
      if (world.has<SpanCode>(c)) out.push_back(c);
  return out;
}

// Rebuilds the node's text and span children from the processed text.
void rebuild_spans(eng::World& world, eng::Entity node, std::string_view text) {
  for (const eng::Entity c : span_children(world, node)) world.despawn(c);
  const std::vector<Span> spans = split_colour_spans(text);
  std::size_t first_child = 0;
  std::string own;
  // The text before the first code belongs to the node itself and only coded spans become
  // children: "x^3y" puts "x" on the node and "y" in one child. A text that opens with a code
  // leaves the node's own text empty.
  if (!spans.empty() && !spans.front().code) {
    own = spans.front().text;
    first_child = 1;
  }
  set_if_different(world, node, eng::Text{own});
  for (std::size_t i = first_child; i < spans.size(); ++i) {
    eng::Node n;
    // The size and colours here are placeholders; draw_one styles the spans right after the
    // rebuild, in the same call.
    world.spawn(n, eng::Text{spans[i].text}, eng::TextFont{{}, 20}, eng::TextColor{glm::vec4(1)},
                eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}}, SpanCode{spans[i].code.has_value(), spans[i].code.value_or(7)},
                eng::ChildOf{node});
  }
}

// The UI image of a shader's material, looked up once per name.
std::optional<eng::render::ImageId> shader_image(eng::World& world, const std::string& shader) {
  auto* cache = world.try_resource_mut<ShaderImages>();
  if (!cache) return std::nullopt;
  // A stored miss is returned as well, so a name without a material does not search the content
  // again every frame.
  if (const auto it = cache->by_name.find(shader); it != cache->by_name.end()) return it->second;
  std::optional<eng::render::ImageId> out;
  auto* content = world.try_resource_mut<content::Content>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* render = world.try_resource_mut<eng::RenderAssets>();
  auto* ui = world.try_resource_mut<eng::UiImages>();
  if (content && images && render && ui)
    if (const auto handle = content::load_material_image_by_name(*content, shader, *images))
      if (const eng::Image* image = images->get(*handle)) out = ui->add(*render, "scripthud/" + shader, *image);
  // Stored whether or not an image was found, which is what makes the early return above cover
  // misses.
  world.resource_mut<ShaderImages>().by_name.emplace(shader, out);
  return out;
}

// Applies one snapshot to one pool node. The order matters: the shader is compared with the
// remembered one before state is overwritten, and spans are rebuilt before they are styled, so
// that new children get this frame's font and colours. The node must already carry Node, Text and
// ScriptHud, as spawn_pool_node gives it.
void draw_one(eng::World& world, eng::Entity node, const lvl::HudSnapshot& s, std::size_t index, float W, float H,
              const std::optional<hud::Localize>& localize, std::uint64_t level_seconds) {
  const auto [px, sx] = hud_align_coord(s.x, s.horzalign, W, H, true);
  const auto [py, sy] = hud_align_coord(s.y, s.vertalign, H, W, false);
  const glm::vec4 colour{s.color[0], s.color[1], s.color[2], s.alpha};
  // Edited as a copy and written back once at the end, so a layout that comes out the same is not
  // touched.
  eng::Node layout = *world.get<eng::Node>(node);
  float w = 0, h = 0;
  ScriptHud state = *world.get<ScriptHud>(node);
  if (!s.shader) {
    // A pool node may have drawn a shader element last frame, so its background and image have to
    // be cleared for a text element.
    set_if_different(world, node, eng::BackgroundColor{});
    if (world.has<eng::ImageNode>(node)) world.remove<eng::ImageNode>(node);
    layout.width = eng::Val::auto_();
    layout.height = eng::Val::auto_();
    // A text's size is known only from the layout already computed for the node; until there is
    // one, w and h stay 0 and the alignment words shift nothing.
    if (const auto* c = world.get<eng::ComputedNode>(node)) w = c->size.x, h = c->size.y;
  } else {
    w = s.width * sx;
    h = s.height * sy;
    layout.width = eng::Val::px(w);
    layout.height = eng::Val::px(h);
    glm::vec4 bg{0, 0, 0, 0};
    // These two names are drawn as plain backgrounds and never reach the image cache. "black"
    // takes only the element's alpha, "white" its full colour.
    const bool plain = *s.shader == "black" || *s.shader == "white";
    if (*s.shader == "black") bg = {0, 0, 0, s.alpha};
    if (*s.shader == "white") bg = colour;
    set_if_different(world, node, eng::BackgroundColor{bg});
    if (state.shader != s.shader) {
      // Looked up only when the name differs from the one last applied. If nothing is found, the
      // image of the previous shader is removed, or it would go on showing in the new box.
      const auto image = plain ? std::nullopt : shader_image(world, *s.shader);
      if (image) world.insert(node, eng::ImageNode{*image, colour, std::nullopt});
      else if (world.has<eng::ImageNode>(node)) world.remove<eng::ImageNode>(node);
    } else if (const auto* image = world.get<eng::ImageNode>(node); image && image->color != colour) {
      // Same shader, new colour or alpha: only the tint changes and the image stays, so a fade
      // costs no lookup.
      world.get_mut<eng::ImageNode>(node)->color = colour;
    }
  }
  state.shader = s.shader;

  std::string text;
  if (!s.shader && !s.text.empty()) {
    // Localizing comes first so that tokens inside the localized string are replaced too, and the
    // cut comes last so that it counts the letters of the finished text.
    text = localize ? (*localize)(s.text, s.text) : s.text;
    text = replace_command_tokens(text, level_seconds);
    if (s.visible_letters) text = cut_to_letters(text, *s.visible_letters);
  }
  // The processed text is compared, so a running seconds counter rebuilds its spans only when the
  // printed number changes. The second half clears text left on the node when the element has
  // none.
  if (text != state.text || (text.empty() && !world.get<eng::Text>(node)->text.empty())) {
    rebuild_spans(world, node, text);
    state.text = text;
  }
  set_if_different(world, node, state);

  // Follows the vertical scale: 12 x 1.0 x 2.25 = 27 px on a window 1080 high.
  const float size = 12.0f * s.fontscale * sy;
  // A glow replaces the black shadow with its own colour, and its strength scales the opacity:
  // strength 0.5 at alpha 0.5 gives 0.8 x 0.5 x 0.5 = 0.2.
  const glm::vec4 shadow = s.glow ? glm::vec4{s.glow->first[0], s.glow->first[1], s.glow->first[2], 0.8f * s.glow->second * s.alpha}
                                  : glm::vec4{0, 0, 0, 0.8f * s.alpha};
  set_if_different(world, node, eng::TextFont{{}, size});
  set_if_different(world, node, eng::TextColor{colour});
  set_if_different(world, node, eng::TextShadow{{4, 4}, shadow});
  for (const eng::Entity c : span_children(world, node)) {
    const SpanCode code = *world.get<SpanCode>(c);
    glm::vec4 col = colour;
    // Code 7 yields no colour, so such a span keeps the element's. Coded colours still take the
    // element's alpha and fade with it.
    if (code.own)
      if (const auto own = code_colour(code.code)) col = {own->x, own->y, own->z, s.alpha};
    set_if_different(world, c, eng::TextFont{{}, size});
    set_if_different(world, c, eng::TextColor{col});
    set_if_different(world, c, eng::TextShadow{{4, 4}, shadow});
  }

  // Moves the box back from its anchor: at px 960, a centred box 200 wide starts at 860.
  layout.left = eng::Val::px(px - w * align_factor_x(s.alignx));
  layout.top = eng::Val::px(py - h * align_factor_y(s.aligny));
  set_if_different(world, node, layout);
  set_if_different(world, node, eng::ZIndex{kBaseZ + static_cast<int>(index)});
  // A fully transparent element is hidden but keeps its node, so later elements do not change
  // places.
  set_shown(world, node, s.alpha > 0);
}

}  // namespace

// The usual scale is window height / 480 on both axes, which keeps shapes undistorted on wide
// windows. Vertical calls take it from extent and do not use height at all.
std::pair<float, float> hud_align_coord(float v, std::string_view align, float extent, float height, bool horizontal) {
  const float s = (horizontal ? height : extent) / 480.0f;
  if (align == "fullscreen") {
    // Only here is the width stretched: 1920 / 640 = 3 across, against 2.25 down on a 1920 x 1080
    // window.
    if (horizontal) return {v * extent / 640.0f, extent / 640.0f};
    return {v * s, s};
  }
  if (align == "top" || align == "left") return {v * s, s};
  // Measured from the far edge, so inward offsets are negative: -20 from the bottom of 1080 lands
  // at 1080 - 45 = 1035.
  if (align == "right" || align == "bottom") return {v * s + extent, s};
  if (align == "center" || align == "middle" || align == "center_safearea") return {v * s + extent / 2.0f, s};
  if (align == "noscale") return {v, 1.0f};
  // Any other word centres the 640-wide screen: at 1920 x 1080 it covers 1440 px, leaving a margin
  // of 240, so 320 lands at 960.
  if (horizontal) return {v * s + (extent - 640.0f * s) / 2.0f, s};
  return {v * s, s};
}

std::string command_key_name(std::string_view token) {
  // Lower-cased for the lookup, so the tokens in the table have to be written in lower case.
  // Without a colon the whole token is the name.
  const std::string name = base::to_ascii_lower(token.substr(0, token.find(':')));
  struct Row {
    std::string_view key;
    std::initializer_list<std::string_view> tokens;
  };
  static const Row rows[] = {
      {"MOUSE1", {"+attack"}},
      {"MOUSE2", {"+speed", "+speed_throw", "toggleads", "+toggleads_throw"}},
      {"G", {"+frag"}},
      {"4", {"+smoke"}},
      {"V", {"+melee"}},
      {"R", {"+reload"}},
      {"F", {"+activate", "+usereload"}},
      {"C", {"+stance", "+movedown", "togglecrouch"}},
      {"CTRL", {"+prone", "toggleprone"}},
      {"SHIFT", {"+sprint", "+holdbreath", "+breath_sprint"}},
      {"SPACE", {"+gostand"}},
      {"1", {"weapnext"}},
      {"5", {"+actionslot 1"}},
      {"6", {"+actionslot 2"}},
      {"7", {"+actionslot 3"}},
      {"8", {"+actionslot 4"}},
  };
  for (const Row& r : rows)
    if (std::find(r.tokens.begin(), r.tokens.end(), name) != r.tokens.end()) return std::string(r.key);
  // An unbound command shows its own lower-case name, such as "+lookup".
  return name;
}

// Searching resumes behind each closed token, so inserted text is not scanned again. An opening
// without a closing ends the loop, and the rest is copied as it stands.
std::string replace_command_tokens(std::string_view text, std::uint64_t level_seconds) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find("[{", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("}]", open + 2);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    const std::string_view content = text.substr(open + 2, close - open - 2);
    const std::size_t colon = content.find(':');
    const std::string_view name = content.substr(0, colon);
    if (base::iequals(name, "FAKE_INTRO_SECONDS")) {
      std::string_view value = colon == std::string_view::npos ? std::string_view{} : content.substr(colon + 1);
      // One leading plus is dropped, so "+7" counts as 7. A missing, non-numeric or unparsable
      // value becomes 0, and so does one of 41 or more.
      if (!value.empty() && value.front() == '+') value.remove_prefix(1);
      std::uint64_t n = 0;
      const bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits) n = base::parse_u64(value).value_or(0);
      if (n >= 41) n = 0;
      // Start value plus level time, padded to two digits: 12 with 3 s elapsed prints 15, and 7 at
      // the start prints 07.
      out += fmt::format("{:02}", n + level_seconds);
    } else {
      out += command_key_name(content);
    }
    pos = close + 2;
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

// Starts with one uncoded span, so the result is never empty, even for empty text. A caret without
// a digit after it is ordinary text: "^^1a" gives "^" and then "a" in code 1.
std::vector<Span> split_colour_spans(std::string_view text) {
  std::vector<Span> spans(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      spans.push_back({static_cast<std::uint8_t>(text[i + 1] - '0'), {}});
      ++i;
      continue;
    }
    spans.back().text += text[i];
  }
  return spans;
}

std::optional<glm::vec3> code_colour(std::uint8_t code) {
  switch (code) {
    case 0: return glm::vec3(0, 0, 0);
    case 1: return glm::vec3(1, 0.36f, 0.36f);
    case 2: return glm::vec3(0, 1, 0);
    case 3: return glm::vec3(1, 1, 0);
    case 4: return glm::vec3(0, 0, 1);
    case 5: return glm::vec3(0, 1, 1);
    case 6: return glm::vec3(1, 0.36f, 1);
    case 7: return std::nullopt;
    default: return glm::vec3(1, 1, 1);
  }
}

// Steps over whole code points, so a multi-byte letter is never split. Colour codes count as
// letters: "^1abc" cut to 3 leaves "^1a".
std::string cut_to_letters(std::string_view text, std::uint32_t count) {
  std::size_t pos = 0;
  for (std::uint32_t n = 0; n < count && pos < text.size(); ++n) base::decode_utf8_at(text, pos);
  return std::string(text.substr(0, pos));
}

void script_hud_draw(eng::World& world) {
  std::vector<lvl::HudSnapshot> list;
  std::uint64_t level_seconds = 0;
  if (const auto* state = world.try_resource<script::ScriptRunnerState>(); state && state->runner) {
    list = lvl::level_hud_elem_list(state->runner->level, state->runner->vm);
    const double t = state->runner->level.time;
    // Whole seconds, rounded down; a negative or non-finite time counts as 0, since converting it
    // to an unsigned integer would be undefined.
    level_seconds = t > 0 && std::isfinite(t) ? static_cast<std::uint64_t>(t) : 0;
  }
  // Works on a copy of the list because spawning changes the world, then stores it back only if it
  // grew.
  std::vector<eng::Entity> nodes = world.resource<Pool>().nodes;
  while (nodes.size() < list.size()) nodes.push_back(spawn_pool_node(world));
  if (nodes.size() != world.resource<Pool>().nodes.size()) world.resource_mut<Pool>().nodes = nodes;
  const auto size = screen_size(world);
  const std::size_t shown = size && !hud::mission_hud_aside(world) ? list.size() : 0;
  // Runs before the return below, so that without a screen size, a level or a free view the old
  // elements disappear instead of staying frozen.
  for (std::size_t i = shown; i < nodes.size(); ++i)
    if (world.is_alive(nodes[i])) set_shown(world, nodes[i], false);
  if (!size) return;
  const auto localize = hud::zone_localize(world);
  // While the texts stand aside, the nodes hidden above stay hidden.
  for (std::size_t i = 0; i < shown; ++i)
    if (world.is_alive(nodes[i])) draw_one(world, nodes[i], list[i], i, size->first, size->second, localize, level_seconds);
}

void script_hud_systems(eng::App& app) {
  // script_hud_draw fetches Pool without checking for it, so it has to exist before the first
  // frame. Without ShaderImages, elements would draw without their material images.
  app.init_resource<Pool>();
  app.init_resource<ShaderImages>();
  // After the water's copies, which show, hide and place entities as the
  // script's HUD does.
  app.add_systems(eng::Update, script_hud_draw)
      .in_set(state::Step::World)
      .in_set(MissionSet::Screens)
      .reads<eng::UiDefaultTarget, eng::Window, script::ScriptRunnerState, content::Content>()
      .reads<settle::SettleGate, state::UiFocus>()
      .writes<Pool>()
      .after(campaign::loading::loading_bar)
          .inserts<ScriptHud, eng::BackgroundColor, eng::ComputedNode, eng::InheritedVisibility, eng::Node, eng::Text, eng::TextColor, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::UiTransform, eng::Visibility, eng::ZIndex>();
}

}  // namespace campaign::scripthud
