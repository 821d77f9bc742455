/*
 * Judges from the locale variables and the C library's character set whether the locale is UTF-8,
 * and prints the hint when neither says so.
 */
#include "platform/terminal/terminal_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tivelka {
namespace {

bool isSet(const char* value) { return value && *value; }

bool namesUtf8(std::string_view name) {
  std::string lower;
  // The cast matters: tolower is undefined for negative char values other than EOF.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool localeIsUtf8(const char* lcAll, const char* lcCtype, const char* lang, const char* codeset) {
  // The first set variable decides alone: with LC_ALL=C and LANG=en_US.UTF-8 the name is "C", and
  // only the codeset can still say UTF-8.
  const char* name = isSet(lcAll) ? lcAll : isSet(lcCtype) ? lcCtype : isSet(lang) ? lang : "C";
  return namesUtf8(name) || (codeset && namesUtf8(codeset));
}

bool environmentLocaleIsUtf8() {
  // A locale object of its own, so that the process's locale stays as it is.
  std::string codeset;
  if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    // Copied before freelocale, which may invalidate the returned string.
    codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
  }
  return localeIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                      codeset.empty() ? nullptr : codeset.c_str());
}

void printHintUnlessLocaleIsUtf8() {
  if (!environmentLocaleIsUtf8()) std::fputs(std::string(kNotUtf8Hint).c_str(), stderr);
}

}  // namespace tivelka
