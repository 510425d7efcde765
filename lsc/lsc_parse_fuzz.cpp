// Random bytes through the lexer, the parser and the compiler: each either
// answers or fails with a message, and never crashes or hangs.
#include <cstdint>
#include <string_view>

#include "base/panic.hpp"
#include "lsc/compile.hpp"
#include "lsc/lexer.hpp"
#include "lsc/parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  auto tokens = lsc::tokenize(src);
  auto parsed = lsc::parse_file(src);
  // The parser reports a lexer error unchanged.
  if (!tokens && (parsed || parsed.error() != tokens.error())) base::panic("lexer error not passed through");
  if (tokens && tokens->back().kind != lsc::TokenKind::Eof) base::panic("token list without Eof");
  if (!parsed) return 0;
  for (const lsc::FuncDef& def : parsed->functions) {
    auto fn = lsc::compile_function(def, "fuzz");
    if (!fn) continue;
    if (fn->code.empty() || fn->code.back().op != lsc::vm::Op::Return || fn->lines.size() != fn->code.size())
      base::panic("compiled function without its final Return");
    for (const auto& in : fn->code) {
      bool jump = in.op == lsc::vm::Op::Jump || in.op == lsc::vm::Op::JumpIfFalse || in.op == lsc::vm::Op::AndJump ||
                  in.op == lsc::vm::Op::OrJump;
      if (jump && in.n.u >= fn->code.size()) base::panic("jump past the code");
    }
  }
  return 0;
}
