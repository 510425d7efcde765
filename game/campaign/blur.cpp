/*
 * Builds the shaders and the screen grade that soften the main camera's view, and switches that
 * grade on and off with the scripts' blur amount. The blur borrows the grade's glow passes: the
 * setup shader shrinks the frame, the glow blur spreads it, and the final shader mixes the result
 * over the sharp frame. ScriptBlurred on the camera remembers that its grade was replaced, which
 * tells campaign_screen_blur when to put the old one back.
 */
#include "game/campaign/blur.hpp"

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/campaign/shock.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/phase.hpp"
#include "game/vision/film.hpp"
#include "game/world/load_data.hpp"

namespace campaign::blur {
namespace {

// The frame at a quarter of its size: four taps between 2 x 2 texels each,
// which the linear filter averages.
constexpr const char* kSetupFrag = R"glsl(// Script blur setup: the frame at a quarter of its size.
#version 460
#include "embedded://eng/render/post/post_io.glsl"
layout(location = 0) out vec4 o_color;
void main() {
  vec3 sum = vec3(0.0);
  for (int t = 0; t < 4; ++t) {
    vec2 offset = vec2((t & 1) == 0 ? -1.0 : 1.0, (t & 2) == 0 ? -1.0 : 1.0) * pass.source_size.zw;
    sum += texture(source, post_clamp(v_uv + offset)).rgb;
  }
  o_color = vec4(sum * 0.25, 1.0);
}
)glsl";

// The softened frame (the quarter image spread by the glow blur with the
// amount as its radius) over the sharp one; small amounts blend it in.
constexpr const char* kBlurFunction = R"glsl(
layout(set = 1, binding = 2) uniform sampler2D script_blur_image;
vec4 script_blurred(vec2 at) {
  vec2 uv = (at - pass.rect.xy) / (pass.rect.zw - pass.rect.xy);
  vec4 sharp = texture(source, post_clamp(at));
  float sigma = pass.params[4].x * pass.source_size.y / 480.0 * 0.5;
  vec3 soft = textureLod(script_blur_image, uv, 0.0).rgb;
  return vec4(mix(sharp.rgb, soft, clamp(sigma / 2.0, 0.0, 1.0)), sharp.a);
}
)glsl";

// These two must match the film shader's text character for character, since
// film_blur_shader_source finds its places by searching for them.
constexpr std::string_view kFilmRead = "vec4 src = texture(source, post_clamp(v_uv));";
constexpr std::string_view kFilmGlowImage = "layout(set = 1, binding = 2) uniform sampler2D glow_image;";

std::string plain_blur_source() {
  return std::string("// Script blur: the frame softened by the scripts' blur amount.\n#version 460\n"
                     "#include \"embedded://eng/render/post/post_io.glsl\"\n") +
         kBlurFunction +
         "layout(location = 0) out vec4 o_color;\nvoid main() { o_color = script_blurred(v_uv); }\n";
}

}  // namespace

std::string_view blur_shader_source() {
  // Static because the returned view points into it and has to outlive the call.
  static const std::string s = plain_blur_source();
  return s;
}

// The film's grade reading the softened frame in place of the sharp one; its
// glow is off while the blur holds the glow images.
std::string film_blur_shader_source() {
  std::string s(vision::film_shader_source());
  const std::size_t glow = s.find(kFilmGlowImage);
  const std::size_t read = s.find(kFilmRead);
  // The sampler must come before the read, as the function spliced in after it has to be declared
  // before its use. Otherwise the result is empty.
  if (glow == std::string::npos || read == std::string::npos || read < glow) return {};
  // The later place is replaced first, so the earlier offset still holds. The spliced function's
  // sampler has the same set and binding as glow_image, so both names refer to one image.
  s.replace(read, kFilmRead.size(), "vec4 src = script_blurred(v_uv);");
  s.replace(glow, kFilmGlowImage.size(), std::string(kFilmGlowImage) + kBlurFunction);
  return s;
}

std::string_view blur_setup_shader_source() { return kSetupFrag; }

eng::render::ScreenGrade blur_grade(float amount, const std::optional<vision::FilmUniform>& film) {
  vision::FilmUniform values = film.value_or(vision::FilmUniform{});
  // The blur shader reads this as params[4].x. Amount 2 on a frame 720 high gives a sigma of 2 x
  // 720 / 480 x 0.5 = 1.5, which mixes in 0.75 of the soft image.
  values.glow_blur.x = amount;
  values.glow_blur.y = 0;
  eng::render::ScreenGrade grade;
  grade.values = values.vectors();
  grade.shader = std::string(film ? kFilmBlurShaderPath : kBlurShaderPath);
  // Needed with or without a film, since the glow passes make the soft image.
  grade.glow = true;
  grade.glow_setup = std::string(kBlurSetupShaderPath);
  grade.glow_blur = std::string(vision::kGlowBlurShaderPath);
  return grade;
}

// Without a clock nothing changes. A camera that is neither blurred nor marked keeps its grade
// untouched.
void campaign_screen_blur(eng::World& world) {
  const auto* time = world.try_resource<eng::Time>();
  if (!time) return;
  const float amount = screen_blur_amount(world, time->elapsed_secs());
  auto cmds = world.commands();
  for (auto [e, cam, film, grade, blurred] :
       world.query<const eng::Camera, const vision::FilmUniform*, const eng::ScreenGrade*, const ScriptBlurred*>(
           eng::With<player::MainCamera>{})) {
    if (amount > 0) {
      const eng::render::ScreenGrade want = blur_grade(amount, film ? std::optional(*film) : std::nullopt);
      // Compared first, so a steady blur does not insert the same grade every frame, while a new
      // amount or a changed film still gets through.
      if (!grade || !(*grade == want)) cmds.insert(e, want);
      if (!blurred) {
        cmds.insert(e, ScriptBlurred{});
        eng::log::info("campaign: the view blurs (amount {:.2f})", amount);
      }
    } else if (blurred) {
      cmds.remove<ScriptBlurred>(e);
      eng::log::info("campaign: the view is sharp again");
      // Rebuilt from the film the camera has now, not from a saved copy, so a film changed during
      // the blur is respected.
      if (film) cmds.insert(e, vision::screen_grade_for(*film));
      else cmds.remove<eng::ScreenGrade>(e);
    }
  }
}

void script_blur_systems(eng::App& app) {
  // A world without render assets skips the shaders but still gets the system.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(std::string(kBlurShaderPath), std::string(blur_shader_source()));
    assets->add_shader(std::string(kFilmBlurShaderPath), film_blur_shader_source());
    assets->add_shader(std::string(kBlurSetupShaderPath), std::string(blur_setup_shader_source()));
  }
  app.add_systems(eng::PostUpdate, campaign_screen_blur)
      .in_set(state::Step::Poses)
      .reads<eng::Camera, eng::Time, vision::FilmUniform, world::CampaignLevelRunning, ScreenShock>()
      .writes<ScriptBlurred, eng::render::ScreenGrade>();
}

}  // namespace campaign::blur
