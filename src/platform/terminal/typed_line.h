#pragma once
// A line typed on the terminal that is not shown while it is typed (a password, a
// personal code), or read from standard input as it is when that is no terminal, so
// that scripts can give it.

#include <optional>
#include <string>
#include <string_view>

namespace tivelka {

// On a terminal: the prompt on standard error, the line read without echo, then a
// line end. Otherwise the next line of standard input without a prompt. Without the
// line end (CR LF or LF); nothing at the end of the input or after an error. A line
// longer than `byteLimit` is read whole but answered as nothing.
std::optional<std::string> readTypedLine(std::string_view prompt, bool hidden,
                                         std::size_t byteLimit = 4096);

}  // namespace tivelka
