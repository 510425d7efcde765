#pragma once
// A second schema-driven reader for tests: the way the base game's reader
// walked schema-read structs before it compiled read plans (rules looked up
// by name per read, rule texts interpreted per read). Reading a zone with
// it and with the library's reader must give equal results.
#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"
#include "drelk/schema/schema.hpp"
#include "drelk/zone/zone.hpp"

namespace testing::drelk::reference {

// The whole zone, every schema-read asset struct read by the reference
// walk (hand-read kinds by the library's own walks); null: embedded schema.
base::Result<::drelk::Zone> read_zone(std::span<const std::uint8_t> image,
                                      const ::drelk::zone::schema::Schema* schema = nullptr);

}  // namespace testing::drelk::reference

namespace testing::drelk::reference {

// Empty when the two zones hold equal results: the same assets in the same
// order (schema-read ones compared member by member, raw bytes included),
// top-level list, script strings, counts and block sizes; otherwise where
// they first differ.
std::string zone_difference(const ::drelk::Zone& a, const ::drelk::Zone& b);

// Empty when two generic structs are equal (type, raw bytes, members and
// their values, recursively); otherwise where they first differ, below `at`.
std::string generic_struct_difference(const ::drelk::GenericStruct& a, const ::drelk::GenericStruct& b,
                                      const std::string& at);

// Reads `image` with the library's reader and with the reference one; empty
// when both fail with the same message or both give equal zones.
std::string reader_difference(std::span<const std::uint8_t> image, const ::drelk::zone::schema::Schema* schema = nullptr);

// The same for the image cut short at `cuts` lengths spread over its size
// (every length when the image is shorter than that).
std::string cut_short_difference(std::span<const std::uint8_t> image, std::size_t cuts = 48);

}  // namespace testing::drelk::reference
