#pragma once
// Names of functions by address, for messages that name a system: read
// once from the symbol table of the program (or library) holding the code.
#include <string>
#include <typeinfo>

namespace eng::detail {

// "game::shake::collect_requests" for a function's address; empty when the
// symbol table is missing (a stripped build) or holds no function there.
std::string function_name(const void* address);
// The readable name of a type ("shake::build(eng::App&)::{lambda(eng::World&)#1}").
std::string type_display_name(const std::type_info& type);
// A source path as written for messages, "engine/core/app.cpp:12": the
// build maps the checkout's root out of every source path the compiler
// names (cmake/source_places.cmake), so this only tidies it.
std::string source_place(const char* file, unsigned line);

}  // namespace eng::detail
