/*
 * Finds fixture files under TIVELKA_TEST_DATA_DIR and turns their names into test names.
 */
#include "support/fixture_files.h"

#include <algorithm>
#include <cctype>

namespace tivelka::test {

std::vector<std::string> fixtureFiles(std::string_view folder, std::string_view extension) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixturePath(folder, "")))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting keeps the tests' order stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path fixturePath(std::string_view folder, const std::string& name) {
  return std::filesystem::path(TIVELKA_TEST_DATA_DIR) / folder / name;
}

// "a-b.v1.txt" gives "a_b_v1"; files differing only in extension or punctuation would clash.
std::string fixtureTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace tivelka::test
