#pragma once
// A directory of its own for each test, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace tivelka::test {

class TemporaryDirectory {
 public:
  TemporaryDirectory();  // named after the running test
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string path(const std::string& name) const { return (root_ / name).string(); }
  // Writes the file `name` and answers its path.
  std::string put(const std::string& name, const std::string& bytes) const;
  // How many entries the directory holds.
  std::size_t entries() const;

 private:
  std::filesystem::path root_;
};

// Writes (or replaces) the file with these bytes.
void writeFile(const std::string& file, const std::string& bytes);

// The bytes of a file; empty when it cannot be read.
std::string contentOf(const std::string& file);

}  // namespace tivelka::test
