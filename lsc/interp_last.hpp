#pragma once
// The threaded loop's last float result (see eval_op in interp_arith.hpp).
// With GCC on x86-64 it lives in a vector register that nothing else in the
// loop's file uses: as one more variable of the loop it would be one of the
// many that GCC keeps in memory, where reading it waits for its store just as
// the value's own place does. Calls may change that register; every read of
// it is checked against the stored value, so a changed one only costs its
// shortcut. GCC warns of a register that calls may change; this header is
// marked a system header so that its one declaration does not.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#pragma GCC system_header
#define LSC_LAST_FLOAT_REGISTER 1
register float lsc_last_float asm("xmm15");
#endif

namespace lsc::vm {

struct LastFloat {
#ifdef LSC_LAST_FLOAT_REGISTER
  [[gnu::always_inline]] float get() const { return lsc_last_float; }
  [[gnu::always_inline]] void set(float f) { lsc_last_float = f; }
#else
  float value = 0.0f;
  [[gnu::always_inline]] float get() const { return value; }
  [[gnu::always_inline]] void set(float f) { value = f; }
#endif
};

}  // namespace lsc::vm
