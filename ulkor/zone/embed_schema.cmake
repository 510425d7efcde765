# Writes OUT, a C++ source holding the text of IN as ulkor::ulkor_schema_text().
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from zone/schema.json at build time.\n#include \"ulkor/zone/schema.hpp\"\n\nnamespace ulkor {\nnamespace {\nconstexpr char kText[] = R\"TWSCHEMA(")
file(APPEND ${OUT} "${text}")
file(APPEND ${OUT} ")TWSCHEMA\";\n}  // namespace\nstd::string_view ulkor_schema_text() { return {kText, sizeof(kText) - 1}; }\n}  // namespace ulkor\n")
