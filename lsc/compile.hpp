#pragma once
// Turns one parsed function into a flat instruction list.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "lsc/instr.hpp"
#include "lsc/parser.hpp"

namespace lsc {

// Fails only for code that cannot be encoded: a `break` or `continue` with no
// loop (or switch) to leave, and calls or waits with more than 255 arguments.
base::Result<vm::CompiledFunction> compile_function(const FuncDef& def, std::string_view path);

}  // namespace lsc
