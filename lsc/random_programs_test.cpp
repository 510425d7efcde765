// Random programs run with the interpreter's shortcuts and through the
// general path alone must print the same transcript: the shortcuts are only
// faster ways to the same results, errors included.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/lsc/recording_host.hpp"

namespace lsc {
namespace {

using testing_lsc::RecordingHost;
using testing_lsc::RunOptions;
using testing_lsc::SourceFile;

// Programs of mixed values: integers near the wrap, floats, vectors, strings,
// undefined, plain and host entity objects, arrays of objects; fields read
// and stored through locals, self, level and expressions; operators of every
// kind on any of them; method calls, plain calls that pass self on, builtins,
// loops and branches.
class ProgramGen {
 public:
  explicit ProgramGen(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

  std::string program() {
    const int pieces = 2 + pick(4);
    std::string out = "main() {\n";
    for (int p = 0; p < pieces; ++p) out += "  thread p" + std::to_string(p) + "();\n";
    out += "}\n";
    for (int p = 0; p < pieces; ++p) {
      out += "p" + std::to_string(p) + "() {\n";
      out += "  o = spawnstruct(); o.x = " + literal() + "; o.y = " + literal() + ";\n";
      out += "  a = []; for (k0 = 0; k0 < 3; k0++) { a[k0] = spawnstruct(); a[k0].x = k0; }\n";
      out += "  k1 = 1; e = spawnent(); l0 = " + literal() + "; l1 = " + literal() + "; l2 = " + literal() + ";\n";
      const int statements = 2 + pick(6);
      for (int s = 0; s < statements; ++s) out += "  " + statement(2) + "\n";
      out += "  print(l0, l1, l2, o.x, o.y, a[1].x, level.g);\n";
      out += "}\n";
    }
    out += "m(p) { self.x = " + expr(2, "p") + "; if (p) s(p); return self.y " + binop() + " p; }\n";
    out += "f(u, w) { return u " + binop() + " w; }\n";
    // Called plainly from m (self a struct or an entity) and from the pieces
    // (self the level), with too few or too many arguments.
    out += "s(q, r) { self.y = self.x " + binop() + " q; return r; }\n";
    return out;
  }

 private:
  int pick(int n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
  }

  std::string literal() {
    static const char* const kNumbers[] = {"0", "1", "2", "-3", "7", "2147483647", "-2147483648", "65536",
                                           "0.5", "-1.25", "3.0", "0.0", "1e30", "100"};
    static const char* const kOthers[] = {"(1, 2, 3)", "(0.5, -1, 2)", "(0, 0, 0)", "\"ab\"", "\"\"",
                                          "&\"t\"", "undefined", "[]"};
    if (pick(5)) return kNumbers[pick(static_cast<int>(std::size(kNumbers)))];
    return kOthers[pick(static_cast<int>(std::size(kOthers)))];
  }

  std::string binop() {
    static const char* const kCommon[] = {"+", "-", "*", "/", "<", ">", "<=", ">=", "==", "!="};
    static const char* const kRare[] = {"%", "&", "|", "^", "<<", ">>", "&&", "||"};
    if (pick(4)) return kCommon[pick(static_cast<int>(std::size(kCommon)))];
    return kRare[pick(static_cast<int>(std::size(kRare)))];
  }

  std::string field() {
    static const char* const kFields[] = {"x", "y", "size", "z"};
    return kFields[pick(static_cast<int>(std::size(kFields)))];
  }

  std::string place() {
    switch (pick(12)) {
      case 0: return "l0";
      case 1: return "l1";
      case 2: return "l2";
      case 3: return "o." + field();
      case 4: return "self." + field();
      case 5: return "level.g";
      case 6: return "a[" + (pick(2) ? std::string("k1") : std::to_string(pick(4))) + "].x";
      case 7: return "e." + field();
      case 8: {
        static const char* const kKeys[] = {"0", "1", "3", "k1", "k1", "k1", "0", "1", "l0"};
        return std::string("a[") + kKeys[pick(static_cast<int>(std::size(kKeys)))] + "]";
      }
      case 9: return "o.x";
      default: return "l" + std::to_string(pick(3));
    }
  }

  // A field read from a local, self or level, whose object may be plain,
  // an entity of the host or no object at all.
  std::string field_read() {
    switch (pick(5)) {
      case 0: return "o." + field();
      case 1: return "self." + field();
      case 2: return "level." + (pick(2) ? std::string("g") : field());
      case 3: return "e." + field();
      default: return "l" + std::to_string(pick(3)) + "." + field();
    }
  }

  std::string expr(int depth, const char* param = nullptr) {
    if (depth <= 0) {
      switch (pick(param ? 4 : 3)) {
        case 0: return literal();
        case 1: return place();
        case 2: return "l" + std::to_string(pick(3));
        default: return param;
      }
    }
    switch (pick(12)) {
      case 0:
      case 1:
      case 2: return "(" + expr(depth - 1, param) + " " + binop() + " " + expr(depth - 1, param) + ")";
      case 3: return "-(" + expr(depth - 1, param) + ")";
      case 4: return "!(" + expr(depth - 1, param) + ")";
      case 5: return "(" + expr(depth - 1, param) + ", " + expr(0, param) + ", " + literal() + ")";
      case 6: {
        static const char* const kBuiltins[] = {"abs", "length", "int", "float", "isdefined", "lengthsquared"};
        return std::string(kBuiltins[pick(static_cast<int>(std::size(kBuiltins)))]) + "(" + expr(depth - 1, param) + ")";
      }
      case 7: return "max(" + expr(depth - 1, param) + ", " + expr(0, param) + ")";
      case 8: return param ? expr(depth - 1, param) : "o m(" + expr(depth - 1) + ")";
      case 9:
        if (param) return expr(depth - 1, param);
        if (pick(4)) return "f(" + expr(depth - 1) + ", " + expr(0) + ")";
        return "s(" + expr(depth - 1) + ", " + expr(0) + ", " + literal() + ")";
      case 10: return "(" + expr(depth - 1, param) + ")." + field();
      default: return expr(0, param);
    }
  }

  std::string statement(int depth) {
    switch (pick(depth > 0 ? 12 : 7)) {
      case 0:
      case 1: return place() + " = " + expr(2) + ";";
      case 2: {
        static const char* const kCompound[] = {"+=", "-=", "*=", "/=", "%=", "&=", "|="};
        return place() + " " + kCompound[pick(static_cast<int>(std::size(kCompound)))] + " " + expr(1) + ";";
      }
      case 3: return place() + (pick(2) ? "++;" : "--;");
      case 4: return "print(" + expr(2) + ", " + expr(1) + ");";
      case 5: return std::string(pick(3) ? "o" : "e") + " m(" + expr(1) + ");";  // self a struct or an entity
      case 6: return "l" + std::to_string(pick(3)) + " = " + expr(3) + ";";
      case 7: return "if (" + expr(1) + ") { " + statement(depth - 1) + " } else { " + statement(depth - 1) + " }";
      case 8: {
        const std::string k = depth > 1 ? "k1" : "k2";  // a loop inside a loop counts with its own name
        return "for (" + k + " = 0; " + k + " < " + std::to_string(1 + pick(4)) + "; " + k + "++) { " +
               statement(depth - 1) + " " + statement(depth - 1) + " }";
      }
      case 9: {
        // Counting down by a step that may be a float, on a local that may hold anything.
        const std::string k = depth > 1 ? "k1" : "k2";
        return k + " = " + (pick(2) ? std::to_string(1 + pick(3)) : literal()) + "; if (" + k + " > 5) " + k +
               " = 5; while (" + k + " > 0) { " + statement(depth - 1) + " " + k + " -= " + (pick(3) ? "1" : "0.5") +
               "; }";
      }
      case 10: return "l" + std::to_string(pick(3)) + " = " + field_read() + " " + binop() + " " + expr(0) + ";";
      default: return "o.z = " + expr(1) + ";";
    }
  }

  std::uint64_t state_;
};

TEST(RandomPrograms, ShortcutsGiveTheGeneralPathsPrints) {
  setenv("LSC_PRINTLN", "", 1);
  std::size_t printed = 0;
  for (std::uint64_t seed = 0; seed < 5000; ++seed) {
    const std::string source = ProgramGen(seed).program();
    std::vector<std::string> runs[2];
    for (int general = 0; general < 2; ++general) {
      RecordingHost host;
      std::uint64_t next_entity = 100;
      host.builtins["spawnent"] = [&](vm::Vm& vm, const ScriptValue*, std::span<const ScriptValue>) {
        return base::Result<ScriptValue>(vm::vm_entity_object_or_new(vm, next_entity++));
      };
      for (std::uint64_t id = 100; id < 110; ++id) host.fields[{id, "y"}] = ScriptValue::of_int(static_cast<std::int32_t>(id));
      host.taken_fields.insert("z");
      RunOptions options;
      options.fast_paths = general == 0;
      runs[general] = testing_lsc::run_scripts({SourceFile{"r", source}}, options, &host);
    }
    ASSERT_EQ(runs[0], runs[1]) << "seed " << seed << "\n" << source;
    for (const std::string& line : runs[0]) printed += line.starts_with("print:");

  }
  // The programs do get past their errors often enough to compare values.
  EXPECT_GT(printed, 1000u);
}

}  // namespace
}  // namespace lsc
