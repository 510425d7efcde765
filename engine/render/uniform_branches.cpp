#include "engine/render/uniform_branches.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp11>

namespace eng::render {

namespace {

using spv::Op;

constexpr std::uint32_t op_of(std::uint32_t word) { return word & 0xffffu; }
constexpr std::uint32_t count_of(std::uint32_t word) { return word >> 16; }
constexpr std::uint32_t word_of(Op op, std::uint32_t count) { return (count << 16) | static_cast<std::uint32_t>(op); }

// Where an instruction's result id is: 2 after a result type, 1 without
// one, 0 for none.
int result_word(Op op) {
  bool result = false, type = false;
  spv::HasResultAndType(op, &result, &type);
  return result ? (type ? 2 : 1) : 0;
}

bool is_pointer_step(Op op) {
  return op == Op::OpAccessChain || op == Op::OpInBoundsAccessChain || op == Op::OpPtrAccessChain ||
         op == Op::OpInBoundsPtrAccessChain || op == Op::OpCopyObject;
}

struct Module {
  std::span<const std::uint32_t> w;
  std::unordered_map<std::uint32_t, std::size_t> def;  // id -> instruction offset (types, constants, values)
  std::unordered_set<std::uint32_t> blocks;           // struct types decorated Block
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> stored;  // variable -> values stored through it
  std::vector<std::uint32_t> conditions;
  std::size_t first_function = 0;
  std::size_t first_type = 0;    // where types begin (annotations end)
  std::size_t entry_point = 0;   // the (single) OpEntryPoint
  spv::ExecutionModel model = spv::ExecutionModel::Max;
  std::unordered_map<std::uint32_t, std::uint32_t> builtins;  // BuiltIn -> the variable decorated with it

  Op op(std::size_t at) const { return static_cast<Op>(op_of(w[at])); }
  std::uint32_t count(std::size_t at) const { return count_of(w[at]); }

  // The instruction defining `id`, or npos.
  std::size_t at(std::uint32_t id) const {
    auto it = def.find(id);
    return it == def.end() ? static_cast<std::size_t>(-1) : it->second;
  }

  // The variable a pointer was reached from (0 when not found).
  std::uint32_t root_variable(std::uint32_t pointer) const {
    for (int guard = 0; guard < 64; ++guard) {
      const std::size_t p = at(pointer);
      if (p == static_cast<std::size_t>(-1)) return 0;
      if (op(p) == Op::OpVariable) return pointer;
      if (!is_pointer_step(op(p)) || count(p) < 4) return 0;
      pointer = w[p + 3];
    }
    return 0;
  }

  // Whether variable `v` is a uniform block: in the Uniform storage class,
  // pointing (arrays taken off) at a Block-decorated struct.
  bool is_uniform_block(std::uint32_t v) const {
    const std::size_t p = at(v);
    if (p == static_cast<std::size_t>(-1) || op(p) != Op::OpVariable || count(p) < 4) return false;
    if (w[p + 3] != static_cast<std::uint32_t>(spv::StorageClass::Uniform)) return false;
    const std::size_t ptr = at(w[p + 1]);
    if (ptr == static_cast<std::size_t>(-1) || op(ptr) != Op::OpTypePointer) return false;
    std::uint32_t type = w[ptr + 3];
    for (int guard = 0; guard < 8; ++guard) {
      const std::size_t t = at(type);
      if (t == static_cast<std::size_t>(-1)) return false;
      if (op(t) == Op::OpTypeArray || op(t) == Op::OpTypeRuntimeArray) {
        type = w[t + 2];
        continue;
      }
      return op(t) == Op::OpTypeStruct && blocks.contains(type);
    }
    return false;
  }

  // A scalar or vector of integers or floats.
  bool is_numeric(std::uint32_t type) const {
    std::size_t t = at(type);
    if (t == static_cast<std::size_t>(-1)) return false;
    if (op(t) == Op::OpTypeVector) t = at(w[t + 2]);
    if (t == static_cast<std::size_t>(-1)) return false;
    return op(t) == Op::OpTypeInt || op(t) == Op::OpTypeFloat;
  }

  // A composite value read from a uniform block (a struct, array or matrix
  // load, or a composite part of one).
  bool is_block_composite(std::uint32_t id) const {
    for (int guard = 0; guard < 16; ++guard) {
      const std::size_t p = at(id);
      if (p == static_cast<std::size_t>(-1)) return false;
      if (op(p) == Op::OpLoad) return is_uniform_block(root_variable(w[p + 3])) && !is_numeric(w[p + 1]);
      if ((op(p) != Op::OpCompositeExtract && op(p) != Op::OpCopyLogical && op(p) != Op::OpCopyObject) ||
          is_numeric(w[p + 1]))
        return false;
      id = w[p + 3];
    }
    return false;
  }
};

bool read(std::span<const std::uint32_t> words, Module& m) {
  if (words.size() < 5 || words[0] != spv::MagicNumber) return false;
  m.w = words;
  bool in_function = false;
  for (std::size_t p = 5; p < words.size();) {
    const std::uint32_t n = count_of(words[p]);
    if (n == 0 || p + n > words.size()) return false;
    const Op op = static_cast<Op>(op_of(words[p]));
    switch (op) {
      case Op::OpEntryPoint:
        if (m.entry_point || n < 3) return false;
        m.entry_point = p;
        m.model = static_cast<spv::ExecutionModel>(words[p + 1]);
        if (m.model != spv::ExecutionModel::Vertex && m.model != spv::ExecutionModel::Fragment &&
            m.model != spv::ExecutionModel::GLCompute)
          return false;
        break;
      case Op::OpDecorate:
        if (n >= 3 && words[p + 2] == static_cast<std::uint32_t>(spv::Decoration::Block)) m.blocks.insert(words[p + 1]);
        if (n >= 4 && words[p + 2] == static_cast<std::uint32_t>(spv::Decoration::BuiltIn))
          m.builtins[words[p + 3]] = words[p + 1];
        break;
      case Op::OpFunction:
        if (!m.first_function) m.first_function = p;
        in_function = true;
        break;
      case Op::OpFunctionEnd:
        in_function = false;
        break;
      default:
        break;
    }
    if (!m.first_type && op >= Op::OpTypeVoid && op <= Op::OpTypeForwardPointer) m.first_type = p;
    if (op == Op::OpBranchConditional || op == Op::OpSwitch) m.conditions.push_back(words[p + 1]);
    if (in_function && op == Op::OpStore && n >= 3)
      if (const std::uint32_t v = m.root_variable(words[p + 1])) m.stored[v].push_back(words[p + 2]);
    // Values, types and constants by id (block labels are never values).
    if (const int r = result_word(op); r && op != Op::OpLabel && n > static_cast<std::uint32_t>(r))
      m.def[words[p + r]] = p;
    p += n;
  }
  return m.first_function != 0 && m.first_type != 0 && m.entry_point != 0;
}

// The values to hide: the uniform-block loads (and the numeric parts taken
// from composite ones) that conditions depend on.
std::vector<std::uint32_t> values_to_hide(const Module& m) {
  std::vector<std::uint32_t> hide;
  std::unordered_set<std::uint32_t> seen;
  std::vector<std::uint32_t> stack(m.conditions.begin(), m.conditions.end());
  const auto push = [&](std::uint32_t id) {
    if (m.at(id) != static_cast<std::size_t>(-1)) stack.push_back(id);
  };
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    stack.pop_back();
    if (!seen.insert(id).second) continue;
    const std::size_t p = m.at(id);
    if (p == static_cast<std::size_t>(-1) || p < m.first_function) continue;  // constants and globals
    const Op op = m.op(p);
    const std::uint32_t n = m.count(p);
    switch (op) {
      case Op::OpLoad: {
        const std::uint32_t v = m.root_variable(m.w[p + 3]);
        if (m.is_uniform_block(v)) {
          if (m.is_numeric(m.w[p + 1])) hide.push_back(id);
        } else if (auto it = m.stored.find(v); it != m.stored.end()) {
          // A local or private variable: the values stored in it.
          for (std::uint32_t s : it->second) push(s);
        }
        break;
      }
      case Op::OpCompositeExtract:
        if (m.is_block_composite(m.w[p + 3])) {
          if (m.is_numeric(m.w[p + 1])) hide.push_back(id);
        } else {
          push(m.w[p + 3]);
        }
        break;
      case Op::OpVectorShuffle:
        push(m.w[p + 3]);
        push(m.w[p + 4]);
        break;
      case Op::OpCompositeInsert:
        push(m.w[p + 3]);
        push(m.w[p + 4]);
        break;
      case Op::OpExtInst:
        for (std::uint32_t k = 5; k < n; ++k) push(m.w[p + k]);
        break;
      case Op::OpPhi:
        for (std::uint32_t k = 3; k < n; k += 2) push(m.w[p + k]);
        break;
      case Op::OpFunctionCall:
        for (std::uint32_t k = 4; k < n; ++k) push(m.w[p + k]);
        break;
      default:
        if (is_pointer_step(op) || op == Op::OpVariable) break;
        // Arithmetic, logic, comparisons, conversions, selects: every operand.
        for (std::uint32_t k = 3; k < n; ++k) push(m.w[p + k]);
        break;
    }
  }
  return hide;
}

}  // namespace

std::vector<std::uint32_t> hide_uniform_branch_values(std::span<const std::uint32_t> words,
                                                      UniformBranchReport* report) {
  if (report) *report = {};
  Module m;
  // (A select with a scalar condition on a vector needs SPIR-V 1.4.)
  if (!read(words, m) || words[1] < 0x00010400u) return {words.begin(), words.end()};
  const std::vector<std::uint32_t> hide = values_to_hide(m);
  if (hide.empty()) return {words.begin(), words.end()};

  std::uint32_t bound = words[3];
  std::vector<std::uint32_t> extra;        // types and constants added before the first function
  std::vector<std::uint32_t> annotations;  // decorations added before the first type
  std::vector<std::uint32_t> interface;    // variables added to the entry point's interface
  const auto find_type = [&](Op op, std::initializer_list<std::uint32_t> operands) -> std::uint32_t {
    for (const auto& [id, p] : m.def) {
      if (m.op(p) != op || m.count(p) != 2 + operands.size() || p >= m.first_function) continue;
      if (std::equal(operands.begin(), operands.end(), m.w.begin() + p + 2)) return id;
    }
    return 0;
  };
  const auto add = [&](std::initializer_list<std::uint32_t> instruction) {
    extra.insert(extra.end(), instruction);
  };
  // The value unless an input of the stage is what it never is during a
  // draw or dispatch: a vertex index below 0, a fragment's 1/w below 0 (w is
  // positive after clipping), no workgroups in x. No driver can know that
  // before it runs, and the value is the same for every invocation.
  const std::uint32_t sc_input = static_cast<std::uint32_t>(spv::StorageClass::Input);
  const auto scalar = [&](Op op, std::initializer_list<std::uint32_t> operands) {
    std::uint32_t id = find_type(op, operands);
    if (!id) {
      id = bound++;
      std::vector<std::uint32_t> i{word_of(op, 2 + static_cast<std::uint32_t>(operands.size())), id};
      i.insert(i.end(), operands);
      extra.insert(extra.end(), i.begin(), i.end());
    }
    return id;
  };
  spv::BuiltIn builtin;
  std::uint32_t component_type, input_type, components;
  if (m.model == spv::ExecutionModel::Vertex) {
    builtin = spv::BuiltIn::VertexIndex;
    component_type = input_type = scalar(Op::OpTypeInt, {32, 1});
    components = 1;
  } else if (m.model == spv::ExecutionModel::Fragment) {
    builtin = spv::BuiltIn::FragCoord;
    component_type = scalar(Op::OpTypeFloat, {32});
    input_type = scalar(Op::OpTypeVector, {component_type, 4});
    components = 4;
  } else {
    builtin = spv::BuiltIn::NumWorkgroups;
    component_type = scalar(Op::OpTypeInt, {32, 0});
    input_type = scalar(Op::OpTypeVector, {component_type, 3});
    components = 3;
  }
  const std::uint32_t bool_type = scalar(Op::OpTypeBool, {});
  const std::uint32_t zero = bound++;
  add({word_of(Op::OpConstant, 4), component_type, zero, 0});
  std::uint32_t input = m.builtins[static_cast<std::uint32_t>(builtin)];
  if (!input) {
    const std::uint32_t pointer = bound++;
    add({word_of(Op::OpTypePointer, 4), pointer, sc_input, input_type});
    input = bound++;
    add({word_of(Op::OpVariable, 4), pointer, input, sc_input});
    annotations.insert(annotations.end(), {word_of(Op::OpDecorate, 4), input,
                                           static_cast<std::uint32_t>(spv::Decoration::BuiltIn),
                                           static_cast<std::uint32_t>(builtin)});
    interface.push_back(input);
  }
  std::unordered_map<std::uint32_t, std::uint32_t> nulls;  // type -> its OpConstantNull
  for (std::uint32_t id : hide) {
    const std::uint32_t type = m.w[m.at(id) + 1];
    if (!nulls.contains(type)) add({word_of(Op::OpConstantNull, 3), type, nulls[type] = bound++});
  }

  std::unordered_map<std::size_t, std::uint32_t> renamed;  // instruction offset -> its value's new id
  for (std::uint32_t id : hide) renamed[m.at(id)] = bound++;

  std::vector<std::uint32_t> out;
  out.reserve(words.size() + hide.size() * 20 + extra.size() + annotations.size() + 8);
  out.insert(out.end(), words.begin(), words.begin() + 5);
  for (std::size_t p = 5; p < words.size();) {
    const std::uint32_t n = count_of(words[p]);
    if (p == m.first_function) out.insert(out.end(), extra.begin(), extra.end());
    if (p == m.first_type) out.insert(out.end(), annotations.begin(), annotations.end());
    const std::size_t start = out.size();
    out.insert(out.end(), words.begin() + p, words.begin() + p + n);
    if (p == m.entry_point && !interface.empty()) {
      out.insert(out.end(), interface.begin(), interface.end());
      out[start] = word_of(Op::OpEntryPoint, n + static_cast<std::uint32_t>(interface.size()));
    }
    if (auto it = renamed.find(p); it != renamed.end()) {
      // The load keeps a new id; the value that replaces it takes the old
      // one, so every use now reads that.
      const std::uint32_t type = words[p + 1], id = words[p + 2], loaded = it->second;
      out[start + 2] = loaded;
      const std::uint32_t read = bound++, never = bound++;
      std::uint32_t tested = read;
      out.insert(out.end(), {word_of(Op::OpLoad, 4), input_type, read, input});
      if (components > 1) {
        tested = bound++;
        out.insert(out.end(), {word_of(Op::OpCompositeExtract, 5), component_type, tested, read,
                               m.model == spv::ExecutionModel::Fragment ? 3u : 0u});
      }
      const Op test = m.model == spv::ExecutionModel::Vertex     ? Op::OpSLessThan
                      : m.model == spv::ExecutionModel::Fragment ? Op::OpFOrdLessThan
                                                                 : Op::OpIEqual;
      out.insert(out.end(), {word_of(test, 5), bool_type, never, tested, zero,  //
                             word_of(Op::OpSelect, 6), type, id, never, nulls[type], loaded});
    }
    p += n;
  }
  out[3] = bound;
  if (report) report->hidden = static_cast<std::uint32_t>(hide.size());
  return out;
}

}  // namespace eng::render
