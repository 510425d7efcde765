/*
 * Turns laid-out UI nodes, sprites and queued quads into renderer overlays. The layout system
 * leaves a ComputedNode box on the nodes; the extract system later reads those boxes, collects
 * quads in one vector per target, uploads changed glyph atlases and queues the overlays in
 * ExtractedFrame. Position in a vector decides what lies on top, so sprites, nodes and the draw
 * list must be appended in that order. Both systems take the default target's size from the same
 * function and share UiFonts, which text drawing changes.
 */
#include "engine/ui/plugin.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/hierarchy.hpp"
#include "engine/window/window.hpp"

namespace eng {

// An image set in UiDefaultTarget wins even when a window exists. With nullopt the extraction
// skips everything bound for the default target, while trees with their own UiTargetImage are
// still drawn.
std::optional<glm::vec2> ui_default_target_size(const World& world) {
  if (const auto* t = world.try_resource<const UiDefaultTarget>(); t && t->image) return glm::vec2(t->size);
  if (!window_system_available(world)) return std::nullopt;
  // A primary window without a drawable size is passed over, so the result can be empty although
  // the window exists.
  for (auto [e, w] : world.query<const Window>(With<PrimaryWindow>{}))
    if (auto size = window_drawable_size(world, e)) return glm::vec2(*size);
  return std::nullopt;
}

namespace {

// An entity without InheritedVisibility counts as visible.
bool visible(const World& world, Entity e) {
  const InheritedVisibility* v = world.get<const InheritedVisibility>(e);
  return v == nullptr || v->visible;
}

// The node's rectangle after its UiTransform (translation, scale about the centre).
void transformed(const UiTransform* t, glm::vec2& pos, glm::vec2& size) {
  if (!t) return;
  // Scaling keeps the moved centre fixed: position (10, 10), size (20, 10), translation (5, 0) and
  // scale (2, 1) give centre (25, 15), size (40, 10) and position (5, 10).
  const glm::vec2 centre = pos + size * 0.5f + t->translation;
  size *= t->scale;
  pos = centre - size * 0.5f;
}

}  // namespace

// Appends in painting order: background, border, material, image, text. The world is mutable
// because drawing text needs write access to UiFonts; the node's own components are only read.
void push_node_quads(World& world, Entity e, std::vector<UiQuad>& out) {
  const ComputedNode* cn = world.get<const ComputedNode>(e);
  if (cn == nullptr || !cn->laid_out || !visible(world, e)) return;
  const UiTransform* tf = world.get<const UiTransform>(e);
  const float rotation = tf ? tf->rotation : 0.0f;
  const glm::vec2 offset = tf ? tf->translation : glm::vec2(0);
  glm::vec2 pos = cn->position, size = cn->size;
  transformed(tf, pos, size);
  // Every rectangle quad of the node starts here, so all of them carry its clip and rotation; the
  // border strips reset the rotation afterwards.
  auto base = [&](glm::vec2 p, glm::vec2 s, glm::vec4 color) {
    UiQuad q;
    q.position = p;
    q.size = s;
    q.color = color;
    q.rotation = rotation;
    q.clip = cn->clip;
    return q;
  };
  if (const BackgroundColor* bg = world.get<const BackgroundColor>(e); bg && bg->color.a > 0)
    out.push_back(base(pos, size, bg->color));
  if (const BorderColor* bc = world.get<const BorderColor>(e); bc && bc->color.a > 0) {
    const glm::vec4 b = cn->border;
    // Starts from the unscaled box plus the translation, because borders are moved but neither
    // scaled nor turned.
    const glm::vec2 p = cn->position + offset, s = cn->size;
    // Top and bottom span the width; the sides fit between them.
    const UiQuad strips[] = {base(p, {s.x, b.y}, bc->color), base({p.x, p.y + s.y - b.w}, {s.x, b.w}, bc->color),
                             base({p.x, p.y + b.y}, {b.x, s.y - b.y - b.w}, bc->color),
                             base({p.x + s.x - b.z, p.y + b.y}, {b.z, s.y - b.y - b.w}, bc->color)};
    // A 100 x 50 box with 2 px borders gives two 100 x 2 strips and two 2 x 46 strips. They don't
    // overlap, so a translucent colour isn't blended twice at the corners.
    for (UiQuad q : strips) {
      q.rotation = 0;
      out.push_back(q);
    }
  }
  if (const UiMaterialNode* m = world.get<const UiMaterialNode>(e); m && m->material) {
    UiQuad q = base(pos, size, m->color);
    q.material = m->material;
    out.push_back(q);
  }
  const glm::vec2 content_pos = cn->content_position() + offset;
  const glm::vec2 content = cn->content_size();
  if (const ImageNode* img = world.get<const ImageNode>(e)) {
    // Begins at the unmoved content box, not at content_pos: transformed() adds the translation
    // itself, and it would otherwise count twice.
    glm::vec2 p = cn->content_position(), s = content;
    transformed(tf, p, s);
    UiQuad q = base(p, s, img->color);
    q.image = img->image;
    if (const auto* images = world.try_resource<const UiImages>()) q.image_size = glm::vec2(images->size_of(img->image));
    q.source = img->source;
    q.flip_x = img->flip_x;
    q.flip_y = img->flip_y;
    out.push_back(q);
  }
  if (const Text* t = world.get<const Text>(e); t && !t->text.empty()) {
    auto* fonts = world.try_resource_mut<UiFonts>();
    const TextFont* f = world.get<const TextFont>(e);
    // Without UiFonts or a TextFont the node's text is skipped; a missing TextColor, TextShadow or
    // TextLayout just leaves the run's defaults.
    if (fonts && f) {
      TextRun run;
      run.text = t->text;
      run.font = f->font;
      run.size = f->size;
      run.weight = f->weight;
      if (const TextColor* c = world.get<const TextColor>(e)) run.color = c->color;
      if (const TextShadow* s = world.get<const TextShadow>(e)) run.shadow = *s;
      const TextLayout* l = world.get<const TextLayout>(e);
      // The half pixel of slack keeps rounding from wrapping a line that exactly fills the box.
      // With wrap off no maximum width is set.
      if (l == nullptr || l->wrap) run.max_width = content.x + 0.5f;  // the measured width fits
      run.align_width = content.x;
      if (l) run.align = l->align;
      run.position = content_pos;
      run.clip = cn->clip;
      fonts->push_text(out, run);
    }
  }
}

// Uses the first active Camera2d the query yields; with none, no sprite is drawn. Only the
// camera's x and y position matter here, not its rotation or scale.
void push_sprite_quads(const World& world, glm::vec2 size, std::vector<UiQuad>& out) {
  const GlobalTransform* camera = nullptr;
  for (auto [e, cam, gt] : world.query<const Camera2d, const GlobalTransform>())
    if (cam.is_active) {
      camera = &gt;
      break;
    }
  if (camera == nullptr) return;
  const glm::vec3 eye = camera->translation();
  struct Item {
    float z;
    UiQuad quad;
  };
  std::vector<Item> items;
  const auto* images = world.try_resource<const UiImages>();
  for (auto [e, sprite, gt] : world.query<const Sprite, const GlobalTransform>()) {
    if (!visible(world, e)) continue;
    const glm::vec3 t = gt.translation();
    const glm::vec3 x_axis = glm::vec3(gt.matrix[0]);
    // The lengths of the matrix's first two columns are the world scale along the sprite's own
    // axes, whatever its rotation.
    const glm::vec2 scale{glm::length(x_axis), glm::length(glm::vec3(gt.matrix[1]))};
    const glm::vec2 image_size = images ? glm::vec2(images->size_of(sprite.image)) : glm::vec2(0);
    // The size comes from custom_size, then the source rectangle, then the image, and is one pixel
    // square without any of them. A source from (8, 0) to (24, 16) gives 16 x 16, or 32 x 32 at
    // scale 2.
    glm::vec2 s = sprite.custom_size.value_or(
        sprite.source ? glm::abs(glm::vec2(sprite.source->z - sprite.source->x, sprite.source->w - sprite.source->y))
                      : (sprite.image ? image_size : glm::vec2(1)));
    s *= scale;
    UiQuad q;
    q.size = s;
    // Flips y and moves from centre to top-left corner. On an 800 x 600 target with the eye at
    // (100, 0), a 20 x 20 sprite at (150, 50) has its centre at (450, 250) and its position at
    // (440, 240).
    q.position = glm::vec2(size.x / 2 + (t.x - eye.x), size.y / 2 - (t.y - eye.y)) - s * 0.5f;
    // Counter-clockwise about +z in the world is clockwise-negative on screen.
    q.rotation = -std::atan2(x_axis.y, x_axis.x);
    q.image = sprite.image;
    q.image_size = image_size;
    q.source = sprite.source;
    q.flip_x = sprite.flip_x;
    q.flip_y = sprite.flip_y;
    q.color = sprite.color;
    items.push_back({t.z, q});
  }
  // Lowest z first, so higher sprites are painted later. The stable sort keeps the query order for
  // equal z.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });
  for (const Item& it : items) out.push_back(it.quad);
}

namespace {

// New atlases get an image id at once; their pixels are uploaded by the
// extraction when they change.
std::function<render::ImageId()> atlas_allocator(World& world) {
  // The function keeps a pointer to the world, so the world must stay at its address for as long
  // as the allocator is stored.
  return [w = &world] { return w->resource_mut<RenderAssets>().add_image(Image::solid(1, 1, {255, 255, 255, 0})); };
}

void ui_layout_system(World& world) {
  // Without a default target the layout still runs, with a size of zero.
  const glm::vec2 size = ui_default_target_size(world).value_or(glm::vec2(0));
  layout_ui(world, size);
}

// Climbs only while the parent is itself a Node, so a tree attached to a plain entity has its own
// root. A UiTargetImage counts only on that root.
Entity root_of(const World& world, Entity e) {
  while (const ChildOf* p = world.get<const ChildOf>(e)) {
    if (!world.has<Node>(p->parent)) break;
    e = p->parent;
  }
  return e;
}

void ui_extract_system(World& world) {
  auto* frame = world.try_resource_mut<ExtractedFrame>();
  if (frame == nullptr) return;
  auto& fonts = world.resource_mut<UiFonts>();
  if (!fonts.image_allocator) fonts.image_allocator = atlas_allocator(world);  // a replaced resource
  const auto default_size = ui_default_target_size(world);
  const UiDefaultTarget& target = world.resource<const UiDefaultTarget>();

  std::vector<UiQuad> main_quads;
  // Keyed by image id, so roots that share an image end up in one overlay, in stacking order.
  std::map<std::uint32_t, std::pair<const UiTargetImage*, std::vector<UiQuad>>> images;
  if (default_size) push_sprite_quads(world, *default_size, main_quads);
  const std::size_t sprite_count = main_quads.size();
  for (Entity e : ui_stack(world)) {
    const UiTargetImage* t = world.get<const UiTargetImage>(root_of(world, e));
    if (t != nullptr) {
      auto& slot = images[t->image.value];
      slot.first = t;
      push_node_quads(world, e, slot.second);
    } else if (default_size) {
      push_node_quads(world, e, main_quads);
    }
  }
  auto& list = world.resource_mut<UiDrawList>();
  // Separates sprites and nodes from the draw list, whose quads get their own alpha below. With 3
  // sprite quads and 5 node quads the list starts at index 8.
  const std::size_t node_end = main_quads.size();
  if (default_size) main_quads.insert(main_quads.end(), list.quads.begin(), list.quads.end());
  // Copied before the clear, so this frame's alpha is used whatever clear() does to it.
  const float list_alpha = list.alpha;
  // Also runs without a default target: quads queued meanwhile are dropped instead of piling up.
  list.clear();

  // Atlases that gained glyphs are uploaded before this frame renders.
  auto& assets = world.resource_mut<RenderAssets>();
  // Must follow the last push_node_quads, since pushing text can still change an atlas.
  fonts.refresh_atlas_sizes(main_quads);
  for (auto& [_, slot] : images) fonts.refresh_atlas_sizes(slot.second);
  fonts.for_each_atlas([&](UiAtlas& a) {
    // An unchanged revision means the image already holds these pixels, so a steady screen uploads
    // nothing.
    if (!a.image || a.uploaded_revision == a.atlas.revision()) return;
    Image img;
    img.format = ImageFormat::Rgba8Srgb;
    img.width = static_cast<std::uint32_t>(a.atlas.width());
    img.height = static_cast<std::uint32_t>(a.atlas.height());
    img.data = a.atlas.pixels();
    img.sampler = ImageSampler::linear_clamp();
    // The image id stays the same, so quads that already refer to it need no change.
    assets.set_image(a.image, std::move(img));
    a.uploaded_revision = a.atlas.revision();
  });

  for (auto& [_, slot] : images) {
    render::Overlay o;
    o.window_target = false;
    o.target_image = slot.first->image;
    o.clear_color = glm::vec4(0, 0, 0, 0);
    append_overlay_quads(o, slot.second);
    // Goes to the front, ahead of overlays already queued and of the default target's overlay
    // pushed below.
    frame->frame.overlays.insert(frame->frame.overlays.begin(), std::move(o));
  }
  // The target's own clear colour wins; otherwise the first active Camera2d decides. If its kind
  // is neither Default nor Custom, nothing is cleared and what is already in the target stays.
  std::optional<glm::vec4> clear = target.clear_color;
  if (!clear) {
    for (auto [e, cam] : world.query<const Camera2d>()) {
      if (!cam.is_active) continue;
      if (cam.clear_color.kind == ClearColorKind::Default) clear = world.resource<const ClearColor>().color;
      else if (cam.clear_color.kind == ClearColorKind::Custom) clear = cam.clear_color.color;
      break;
    }
  }
  // A clear colour alone is enough for an overlay, so an empty screen is still cleared.
  if (default_size && (!main_quads.empty() || clear)) {
    render::Overlay o;
    o.window_target = !target.image;
    if (target.image) o.target_image = *target.image;
    o.clear_color = clear;
    append_overlay_quads(o, std::span(main_quads).first(node_end));
    append_overlay_quads(o, std::span(main_quads).subspan(node_end), list_alpha);
    (void)sprite_count;
    frame->frame.overlays.push_back(std::move(o));
  }
}

}  // namespace

void UiPlugin::build(App& app) {
  app.init_resource<RenderAssets>();
  app.init_resource<ExtractedFrame>();
  app.init_resource<UiImages>();
  app.init_resource<UiDrawList>();
  app.init_resource<UiDefaultTarget>();
  app.init_resource<ClearColor>();
  // Gets its allocator before insertion because the layout uses UiFonts before the first
  // extraction could supply one.
  UiFonts fonts;
  fonts.image_allocator = atlas_allocator(app.world());
  app.insert_resource(std::move(fonts));
  app.add_systems(PostUpdate, ui_layout_system)
      .in_set(UiSystems::Layout)
      .after(VisibilitySystems::Propagate)
      .reads<ChildOf, Children, GlobalZIndex, ImageNode, Node, SdlState, Text, TextFont, TextLayout, UiDefaultTarget,
             UiImages, UiTargetImage, Window, ZIndex>()
      .writes<ComputedNode, RenderAssets, UiFonts>();
  app.add_systems(Extract, ui_extract_system)
      .in_set(UiSystems::Extract)
      .after(RenderSystems::Extract)
      .before(RenderSystems::Render)
      .reads<BackgroundColor, BorderColor, Camera2d, ChildOf, ComputedNode, GlobalTransform, ImageNode,
             InheritedVisibility, SdlState, Text, TextColor, TextFont, TextLayout, TextShadow, UiDefaultTarget, UiImages,
             UiMaterialNode, UiTargetImage, UiTransform, Window>()
      .writes<ExtractedFrame, RenderAssets, UiDrawList, UiFonts>();
}

}  // namespace eng
