#pragma once
// What the TOML parser's messages (in English) mean, in Russian for a teacher: the
// sentence first, the parser's own words after it in parentheses.

#include <string>
#include <string_view>

namespace tivelka {

std::string tomlSyntaxMessage(std::string_view parserMessage);

}  // namespace tivelka
