/*
 * Checks the rules for DOS names and patterns, and the mapping between DOS names in code page 866
 * and host names in UTF-8. Several host names can fold to one DOS name, so the look-up and the
 * listing each have to choose one, and the tests hold them to the same choice. Names are compared
 * in upper case throughout.
 */
#include "files/dos/dos_names.h"

#include <gtest/gtest.h>

#include "base/cp866.h"

namespace tivelka {
namespace {

// Up to eight bytes, then optionally a dot and one to three more. Neither side of a dot may be
// empty, so ".PROFILE" and "NAME." fail. Lower case is valid here, as folding is a separate step.
TEST(DosNames, OnlyEightDotThreeNamesOfDosBytesAreValid) {
  struct Case {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"PROG.ZKS", true},       {"prog.zks", true},         {"A", true},
      {"ABCDEFGH.ABC", true},   {"ABCDEFGHI", false},        {"ABCDEFGH.ABCD", false},
      {"A.B.C", false},         {"A B", false},             {"X/Y", false},
      {"..", false},            {".", false},               {".PROFILE", false},
      {"NAME.", false},         {"", false},                {"A*.ZKS", false},
      {"A?", false},            {"A\\B", false},            {"C:", false},
      {"!#$%&'()", true},       {"-@^_{}~.1", true},         {"A+B", false},
      {"A,B", false},           {"A=B", false},             {"A\"B", false},
      {"ПРОГ.ЗКС"_cp866, true}, {"прог.ёж"_cp866, true},    {"Ё"_cp866, true},
      {"\xB0", false},          {"\xF2", false},            {"A\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidDosName(c.name), c.valid) << c.name;
}

// A looser check than that of a name: spaces, dots, colons and backslashes pass, since a whole
// path may be given.
TEST(DosNames, SlashesAndControlBytesAreForbiddenAnywhere) {
  // The explicit length keeps the zero byte inside the text; without it the view would end after
  // "A". The list needs its type spelled out because it mixes literals with views.
  for (std::string_view text : std::initializer_list<std::string_view>{"X/Y", "/", "A\x1F", "\x7F", "A\tB", std::string_view("A\0B", 3)})
    EXPECT_TRUE(hasForbiddenPathByte(text)) << text;
  for (std::string_view text : std::initializer_list<std::string_view>{"A B", "..\\..", "C:\\VROK\\", "ПРОГ"_cp866, ""})
    EXPECT_FALSE(hasForbiddenPathByte(text)) << text;
}

// The name is decoded from UTF-8 to code page 866 before its length counts: "привет.зкс" has 19
// bytes on the host but fits as 6 + 3. Whatever cannot be decoded or is no DOS name gives no
// value.
TEST(DosNames, HostNamesAreListedDecodedInUpperCaseWhenTheyAreDosNames) {
  struct Case {
    std::string_view host;
    std::optional<std::string> listed;
  } cases[] = {
      {"prog.zks", "PROG.ZKS"},
      {"Prog.Zks", "PROG.ZKS"},
      {"привет.зкс", std::string("ПРИВЕТ.ЗКС"_cp866)},
      {"ёлка", std::string("ёЛКА"_cp866)},  // ё has no upper-case fold
      {".hidden", std::nullopt},
      {"a b.zks", std::nullopt},
      {"longername.zks", std::nullopt},
      {"a.b.c", std::nullopt},
      {"prog~1.zk", "PROG~1.ZK"},           // ~ is DOS punctuation
      {"\xEF\xBF\xBD", std::nullopt},       // U+FFFD is not in the code page
      {"\xCF\xF0\xEE\xE3", std::nullopt},   // code page 1251 bytes: invalid UTF-8
      {"\xC3\xA9t\xC3\xA9", std::nullopt},  // été: é is outside the code page
      {"\xD0", std::nullopt},               // cut off
      {"\xC0\xAF", std::nullopt},           // an overlong "/"
      {"a\xE2\x80\x8B", std::nullopt},      // a zero-width space
  };
  for (const Case& c : cases) EXPECT_EQ(dosNameOfHostName(c.host), c.listed) << c.host;
  EXPECT_EQ(hostNameOfDosName("ПРОГ.ZKS"_cp866), "ПРОГ.ZKS");
}

// "Exact" means the upper-case spelling, not the one asked for: "prog.zks" finds PROG.ZKS even
// where a host file prog.zks exists. Failing that, the smallest host name by bytes wins,
// "Prog.zks" before "prog.zks", whatever the order of the list.
TEST(DosNames, ANameResolvesToItsExactSpellingElseTheSmallestMatch) {
  struct Case {
    std::vector<std::string> hosts;
    std::string_view name;
    std::optional<std::string> host;
  } cases[] = {
      {{"prog.zks", "PROG.ZKS", "Prog.zks"}, "prog.zks", "PROG.ZKS"},
      {{"prog.zks", "Prog.zks"}, "PROG.ZKS", "Prog.zks"},
      {{"prog.zks"}, "Prog.Zks", "prog.zks"},
      {{"prog.zks", "other"}, "PROG", std::nullopt},
      {{"prog"}, "PROG.", std::nullopt},
      {{"привет.зкс", "ПРИВЕТ.ЗКС"}, "привет.зкс"_cp866, "ПРИВЕТ.ЗКС"},
      {{"привет.зкс"}, "ПРИВЕТ.ЗКС"_cp866, "привет.зкс"},
      {{".prog"}, ".PROG", std::nullopt},
      {{}, "PROG.ZKS", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lookUpHostName(c.hosts, c.name), c.host) << c.name;
}

TEST(DosNames, TheListingHoldsOneEntryPerNameAsTheLookUpPicksIt) {
  std::vector<std::string> hosts = {"zeta", "prog.zks", "Prog.zks", "b.zks", "PROG.ZKS",
                                    "Beta", "beta", ".git", "a b", "яма", "Ab"};
  // Sorted by DOS name in bytes, so "B.ZKS" precedes "BETA" and Cyrillic comes last. The eleven
  // host names give six entries: ".git" and "a b" are no DOS names, and the spellings of PROG.ZKS
  // and BETA merge.
  std::vector<ListedName> expected = {
      {"AB", "Ab"},
      {"B.ZKS", "b.zks"},
      {"BETA", "Beta"},
      {"PROG.ZKS", "PROG.ZKS"},
      {"ZETA", "zeta"},
      {std::string("ЯМА"_cp866), "яма"},
  };
  EXPECT_EQ(listedNames(hosts), expected);
  // Looking up a listed name must lead to the host file it was listed for; otherwise a user would
  // open a different file from the one shown.
  for (const ListedName& listed : expected)
    EXPECT_EQ(lookUpHostName(hosts, listed.dosName), listed.hostName) << listed.dosName;
}

TEST(DosNames, PatternsMatchOnTheEightDotThreeTemplate) {
  struct Case {
    std::string_view name;
    std::string_view pattern;
    bool matches;
  } cases[] = {
      {"PROG.ZKS", "*.*", true},     {"PROG", "*.*", true},       {"PROG.ZKS", "*.ZKS", true},
      {"prog.zks", "*.ZKS", true},   {"PROG.ZKB", "*.ZKS", false}, {"PROG", "*", true},
      {"PROG.ZKS", "*", false},      {"PROG.ZKS", "P*.Z?S", true}, {"PROG.ZKS", "?.ZKS", false},
      {"P.ZKS", "??.ZKS", true},     {"PROG.ZK", "*.ZK?", true},   {"PROG.ZKS", "PROG.ZKS", true},
      {"PROG.ZKS", "*A.ZKS", true},  // what follows a * counts for nothing
      {"ПРОГ.ЗКС"_cp866, "*.зкс"_cp866, true},
      {"PROG.ZKS", "*.ZKS.X", false}, {"PROG.ZKS", "", false},     {"PROG.ZKS", "A B*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesDosPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
  for (std::string_view pattern : {"ABCDEFGHI", "*.ZKSX", "A/B", ".ZKS", "A."})
    EXPECT_FALSE(isValidDosPattern(pattern)) << pattern;
  // A * after eight characters is still valid, as it has no places left to fill.
  for (std::string_view pattern : {"ABCDEFGH*.*", "?", "*.?", "*.*"})
    EXPECT_TRUE(isValidDosPattern(pattern)) << pattern;
}

}  // namespace
}  // namespace tivelka
