/*
 * Keeps GLSL sources by path, flattens their includes into one text and compiles such text to
 * SPIR-V. A lookup tries the stored sources, then builds a variant from its base path, then asks
 * the fallback, and stores what it made or loaded. Composition walks the includes depth first
 * through that lookup and adds the caller's defines last. Compilation is separate from the
 * registry and works on whatever source it is handed.
 */
#include "engine/render/shader.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <shaderc/shaderc.h>

namespace eng::render {

namespace {
constexpr std::string_view kPrefix = "embedded://";

// Returns a view into the caller's text. Dropping a trailing '\r' lets sources with CRLF line ends
// match the same directives.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// `#include "path"` -> path; anything else -> empty.
std::optional<std::string_view> include_target(std::string_view line) {
  line = trim(line);
  if (!line.starts_with('#')) return std::nullopt;
  line = trim(line.substr(1));
  if (!line.starts_with("include")) return std::nullopt;
  line = trim(line.substr(7));
  // An empty view marks a malformed include, while nullopt marks a line that is no include at all.
  // `#include ""` also ends up empty, and so does a line with text after the closing quote.
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::string_view{};
  return line.substr(1, line.size() - 2);
}

// `source` with a #define line for each of `defines` right after its #version
// line (which must come first in GLSL), or at its start without one.
std::string with_defines(std::string body, std::span<const std::string> defines) {
  std::string define_text;
  for (const std::string& d : defines) define_text += "#define " + d + "\n";
  std::size_t at = 0;
  // Scans line by line because comments or blank lines may come before #version. If none is found,
  // `at` stays 0.
  for (std::size_t pos = 0; pos < body.size();) {
    std::size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) nl = body.size();
    if (trim(std::string_view(body).substr(pos, nl - pos)).starts_with("#version")) {
      at = nl + 1;
      break;
    }
    pos = nl + 1;
  }
  body.insert(std::min(at, body.size()), define_text);
  return body;
}
}  // namespace

std::optional<std::pair<std::string, std::vector<std::string>>> split_variant_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t at = path.rfind('@');
  // An '@' inside a directory name does not mark a variant; it has to come after the last slash.
  if (at == std::string_view::npos || (slash != std::string_view::npos && at < slash)) return std::nullopt;
  std::size_t dot = path.rfind('.');
  // A dot before the '@' belongs to the base name, so the defines then run to the end of the path
  // and no extension is put back.
  if (dot == std::string_view::npos || dot < at) dot = path.size();
  std::vector<std::string> defines;
  for (std::string_view rest = path.substr(at + 1, dot - at - 1); !rest.empty();) {
    const std::size_t comma = std::min(rest.find(','), rest.size());
    if (comma == 0) return std::nullopt;
    defines.emplace_back(rest.substr(0, comma));
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  if (defines.empty()) return std::nullopt;
  return std::pair{std::string(path.substr(0, at)) + std::string(path.substr(dot)), std::move(defines)};
}

base::Result<void> ShaderRegistry::add(std::string path, std::string source) {
  if (!path.starts_with(kPrefix) || path.size() == kPrefix.size())
    return base::fail("shader path must begin with embedded://: " + path);
  // Variants made from an earlier source of this path are made again.
  std::erase_if(sources_, [&](const auto& entry) {
    auto variant = split_variant_path(entry.first);
    return variant && variant->first == path;
  });
  sources_[std::move(path)] = std::move(source);
  // Counts successful adds; text that find() stores on its own does not change it.
  ++generation_;
  return {};
}

// Although const, this may insert into sources_, so a lookup can count as a write. Returns null
// when neither a stored source, a variant's base nor the fallback yields text.
const std::string* ShaderRegistry::find(std::string_view path) const {
  auto it = sources_.find(path);
  if (it != sources_.end()) return &it->second;
  if (auto variant = split_variant_path(path)) {
    const std::string* base = find(variant->first);
    if (base == nullptr) return nullptr;
    return &sources_.emplace(std::string(path), with_defines(*base, variant->second)).first->second;
  }
  if (!fallback_ || !path.starts_with(kPrefix)) return nullptr;
  auto text = fallback_(path);
  // A miss is not stored, so the fallback is asked again the next time.
  if (!text) return nullptr;
  return &sources_.emplace(std::string(path), std::move(*text)).first->second;
}

// Lists stored variants and fallback texts too, not just the paths given to add().
std::vector<std::string> ShaderRegistry::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, _] : sources_) out.push_back(path);
  return out;
}

// `stack` holds the modules still being expanded and `done` the finished ones. Meeting a path in
// `stack` is a cycle, while one in `done` is skipped: if b and c both include d, its text appears
// once, where b included it. On failure the three outputs are left half filled.
base::Result<void> ShaderRegistry::compose_into(std::string_view path, std::string& out,
                                                std::vector<std::string>& done,
                                                std::vector<std::string>& stack) const {
  if (std::find(stack.begin(), stack.end(), path) != stack.end())
    return base::fail(fmt::format("shader include cycle at {}", path));
  if (std::find(done.begin(), done.end(), path) != done.end()) return {};
  const std::string* source = find(path);
  if (source == nullptr) return base::fail(fmt::format("shader module not found: {}", path));
  stack.emplace_back(path);
  // `rest` views the stored string while nested calls may insert more sources, so sources_ must
  // not move its values on insertion.
  std::string_view rest = *source;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // Conditionals are not evaluated here, so an include inside an #if block is followed either
    // way.
    if (auto target = include_target(line)) {
      if (target->empty()) return base::fail(fmt::format("malformed #include in {}", path));
      auto included = compose_into(*target, out, done, stack);
      if (!included) return base::fail(included.error().context(fmt::format("composing {}", path)));
      continue;
    }
    out.append(line);
    // Ends the last line as well, so the text that follows a module starts on a line of its own.
    out.push_back('\n');
  }
  stack.pop_back();
  done.emplace_back(path);
  return {};
}

base::Result<std::string> ShaderRegistry::compose(std::string_view path, std::span<const std::string> defines) const {
  std::string body;
  std::vector<std::string> done, stack;
  TW_TRY_VOID(compose_into(path, body, done, stack));
  if (defines.empty()) return body;
  // Inserting after flattening means that a #version line brought in by an include is found too.
  return with_defines(std::move(body), defines);
}

// Variant paths work here as well, since their extension stays behind the defines.
std::optional<ShaderStage> shader_stage_of(std::string_view path) {
  if (path.ends_with(".vert")) return ShaderStage::Vertex;
  if (path.ends_with(".frag")) return ShaderStage::Fragment;
  if (path.ends_with(".comp")) return ShaderStage::Compute;
  return std::nullopt;
}

base::Result<std::vector<std::uint32_t>> compile_glsl(std::string_view source, ShaderStage stage,
                                                      std::string_view name) {
  // One compiler per thread: shaderc compilers are not shared across threads.
  struct Compiler {
    shaderc_compiler_t handle = shaderc_compiler_initialize();
    ~Compiler() { shaderc_compiler_release(handle); }
  };
  // Created on a thread's first call, reused by its later ones and released when the thread ends.
  thread_local Compiler owned;
  shaderc_compiler_t compiler = owned.handle;
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
  shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_performance);
  // The C call needs a terminated string, which a string_view does not promise.
  const std::string file_name(name);
  shaderc_compilation_result_t result =
      shaderc_compile_into_spv(compiler, source.data(), source.size(),
                               stage == ShaderStage::Vertex    ? shaderc_vertex_shader
                               : stage == ShaderStage::Compute ? shaderc_compute_shader
                                                               : shaderc_fragment_shader,
                               file_name.c_str(), "main", options);
  shaderc_compile_options_release(options);
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    // The message belongs to `result`, so it is copied before the release.
    std::string log = shaderc_result_get_error_message(result);
    shaderc_result_release(result);
    return base::fail(fmt::format("compiling shader {}: {}", name, log));
  }
  const std::size_t bytes = shaderc_result_get_length(result);
  // SPIR-V is a stream of 32-bit words, so the byte length divides evenly by 4.
  std::vector<std::uint32_t> words(bytes / 4);
  std::copy_n(shaderc_result_get_bytes(result), bytes, reinterpret_cast<char*>(words.data()));
  shaderc_result_release(result);
  return words;
}

}  // namespace eng::render
