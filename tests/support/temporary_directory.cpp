#include "support/temporary_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tivelka::test {

namespace fs = std::filesystem;

TemporaryDirectory::TemporaryDirectory() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A name of its own even where every process has the same id (the browser build's
  // runtime) and several test runs share the machine.
  std::string named = "tivelka_" + std::string(test->test_suite_name()) + "_" + test->name();
  std::replace(named.begin(), named.end(), '/', '_');  // as in "Seeds/RandomKeys"
  std::string name = (fs::temp_directory_path() / (named + "_XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr)
    throw fs::filesystem_error("mkdtemp", name, std::error_code(errno, std::generic_category()));
  root_ = name;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // With an error code remove_all reports a failed removal there instead of throwing from the
  // destructor.
  fs::remove_all(root_, ignored);
}

std::string TemporaryDirectory::put(const std::string& name, const std::string& bytes) const {
  writeFile(path(name), bytes);
  return path(name);
}

void writeFile(const std::string& file, const std::string& bytes) {
  // The unnamed stream is closed at the end of the statement, so the bytes can be read back at
  // once.
  std::ofstream(file, std::ios::binary) << bytes;
}

std::size_t TemporaryDirectory::entries() const {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_), {}));
}

std::string contentOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tivelka::test
