# Writes OUT, a C++ source holding the text of IN as tosvik::zone::schema_text().
file(READ ${IN} text)
file(WRITE ${OUT} "// Generated from tosvik/zone/schema.json at build time.\n#include \"tosvik/zone/schema.hpp\"\n\nnamespace tosvik {\nnamespace {\nconstexpr char kText[] = R\"TWSCHEMA(")
file(APPEND ${OUT} "${text}")
file(APPEND ${OUT} ")TWSCHEMA\";\n}  // namespace\nstd::string_view tosvik_schema_text() { return {kText, sizeof(kText) - 1}; }\n}  // namespace tosvik\n")
