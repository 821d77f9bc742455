#pragma once
// The screen is always written in UTF-8. That works in a UTF-8 terminal whatever
// the locale says, but a terminal set up for another character set shows garbage;
// when the locale is not UTF-8 the program says so after giving the screen back.

#include <string_view>

namespace tivelka {

// Whether the locale is UTF-8: by the name the environment gives it (LC_ALL, else
// LC_CTYPE, else LANG; a null or empty one is unset) or by the character set the C
// library finds for it (null when it finds none).
bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang, const char* codeset);

// The same for this process's environment.
bool environmentLocaleIsUtf8();

// The hint, in plain ASCII: a terminal that cannot show UTF-8 may show nothing else.
inline constexpr std::string_view kNotUtf8Hint =
    "tivelka: the locale is not UTF-8; the terminal must use UTF-8 (LANG=C.UTF-8)\n";

// Writes the hint to standard error when the environment's locale is not UTF-8.
void printHintUnlessLocaleIsUtf8();

}  // namespace tivelka
