#pragma once
// A look at a TOML text before it is parsed, for what would take the parser too deep.
// The parser makes a table for each part of a dotted key or table header ("a.b.c")
// and walks what it made once a level, as it walks arrays and inline tables nested
// in each other: a task file well under its size limit ("[a.a.a...]" of 250 000
// parts) would run the stack out. Here a key or table header of more than
// kTomlKeyPartLimit parts, or arrays and inline tables nested deeper than the limit
// given, are refused at their place.
//
// The look skips strings (all four kinds) and comments, where brackets, braces and
// dots mean nothing. Outside them it counts the parts of every dotted run of words,
// a number's ("1.5") too, so that it may count a part too many in a value but never
// one too few in a key; a table header's brackets count as nesting as well.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "batch/source_decoding.h"

namespace tivelka {

inline constexpr std::size_t kTomlKeyPartLimit = 16;

struct TomlDepthProblem {
  SourcePosition at;  // the line, and the column in characters, as the parser counts them
  std::string message;  // UTF-8
};

// The first place where the text goes too deep, or nothing.
std::optional<TomlDepthProblem> tomlDepthProblem(std::string_view text, std::size_t nestingLimit);

}  // namespace tivelka
