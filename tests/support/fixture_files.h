#pragma once
// The fixture files of a folder of tests/data, one parameterised test each, named
// after its file so that a failure names the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tivelka::test {

// The names of the files of tests/data/`folder` that end in `extension`, in order.
std::vector<std::string> fixtureFiles(std::string_view folder, std::string_view extension);

// Where the fixture file `name` of tests/data/`folder` is.
std::filesystem::path fixturePath(std::string_view folder, const std::string& name);

// The test's name for its file: the name without its extension, other characters
// than letters and digits as '_'.
std::string fixtureTestName(const testing::TestParamInfo<std::string>& info);

}  // namespace tivelka::test
