#pragma once
// Effect and impact-table assets (generic values read through the embedded
// schema) converted into the plain effect records. Conversion never fails:
// a missing or mistyped member takes its default.
#include "drelk/fx/effect.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"

namespace drelk::fx {

// `zone` resolves the element visuals' asset references to names.
EffectDef convert_fx_effect(const Zone& zone, const GenericStruct& effect);
ElemDef convert_fx_elem(const Zone& zone, const GenericStruct& elem);
ImpactTable convert_fx_impact_table(const Zone& zone, const GenericStruct& table);
// The entries of an impact table's `table` member, one per struct.
std::vector<ImpactEntry> convert_impact_entries(const Zone& zone, std::span<const GenericStruct> entries);

}  // namespace drelk::fx
