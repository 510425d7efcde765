#pragma once
// Tokens of a script file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lsc {

enum class TokenKind : std::uint8_t { Ident, Int, Float, Str, IStr, Directive, Punct, Eof };

struct Token {
  TokenKind kind = TokenKind::Eof;
  std::string text;        // Ident, Str, IStr, Directive
  std::string_view punct;  // Punct: an entry of the static punctuation table
  std::int32_t int_value = 0;
  float float_value = 0;
  std::uint32_t line = 1;

  bool is_punct(std::string_view p) const { return kind == TokenKind::Punct && punct == p; }
  bool is_ident(std::string_view name) const { return kind == TokenKind::Ident && text == name; }
};

// Kind and payload, as parse errors show it: Ident("x"), Int(5), Punct(";"), Eof.
std::string token_debug(const Token& t);

base::Result<std::vector<Token>> tokenize(std::string_view source);

}  // namespace lsc
