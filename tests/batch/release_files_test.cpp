// The files that go out with the program agree with it: the version it prints is the
// one the Debian changelog and both manual pages as built name, and every option its
// usage text names is in both manual pages and in the bash completion.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "batch/batch_command_fixture.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::contentOf;

const fs::path kSource = TIVELKA_SOURCE_DIR;
const char* const kManualPages[] = {"man/tivelka.1", "man/tivelka.ru.1"};

// Whether `text` holds `word` not followed by more of a name.
bool mentions(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    char next = at + word.size() < text.size() ? text[at + word.size()] : ' ';
    if (!std::isalnum(static_cast<unsigned char>(next)) && next != '\\' && next != '-') return true;
  }
  return false;
}

class ReleaseFilesTest : public test::BatchCommandTest {};

// The source pages leave the version to the build, which writes the one version in.
TEST_F(ReleaseFilesTest, TheChangelogAndTheManualPagesNameTheProgramsVersion) {
  std::string changelog = contentOf((kSource / "debian/changelog").string());
  EXPECT_TRUE(changelog.starts_with("tivelka (" TIVELKA_VERSION "-")) << changelog.substr(0, 40);
  const fs::path built = fs::path(TIVELKA_BINARY).parent_path();
  for (const char* page : kManualPages) {
    SCOPED_TRACE(page);
    const auto titleLine = [](const std::string& text) {
      const std::size_t title = text.find(".TH ");
      return title == std::string::npos ? text : text.substr(title, text.find('\n', title) - title);
    };
    EXPECT_NE(titleLine(contentOf((kSource / page).string())).find("\"tivelka @TIVELKA_VERSION@\""),
              std::string::npos);
    const std::string header = titleLine(contentOf((built / page).string()));
    EXPECT_NE(header.find("\"tivelka " TIVELKA_VERSION "\""), std::string::npos) << header;
    EXPECT_TRUE(std::regex_search(header, std::regex("^\\.TH TIVELKA 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" ")))
        << header;
  }
  EXPECT_EQ(tivelka({"--version"}).out, "tivelka " TIVELKA_VERSION "\n");
}

TEST_F(ReleaseFilesTest, EveryOptionOfTheUsageIsInTheManualPagesAndTheCompletion) {
  std::string usage = tivelka({"--help"}).out;
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[|])(--?[a-z][a-z0-9-]*))");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    options.insert((*it)[2]);
  options.erase("-v");  // grep's, in the hint on dropping the trace
  ASSERT_GT(options.size(), 10u) << usage;
  std::string completion = contentOf((kSource / "data/tivelka.bash-completion").string());
  for (const std::string& name : options) {
    SCOPED_TRACE(name);
    // The manual pages write each hyphen as \-.
    std::string escaped = std::regex_replace(name, std::regex("-"), "\\-");
    for (const char* page : kManualPages)
      EXPECT_TRUE(mentions(contentOf((kSource / page).string()), escaped)) << page;
    EXPECT_TRUE(mentions(completion, name));
  }
}

}  // namespace
}  // namespace tivelka
