// Reading and sorting the listing of a directory of 10,000 files as the file dialogs
// do at every change of directory or pattern: the names, the status of each entry,
// the DOS names and stamps, the sort and the cap.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/dos/dir_listing.h"

namespace tivelka {
namespace {

constexpr int kFiles = 10000;

class LargeDirectory {
 public:
  LargeDirectory() {
    root_ = std::filesystem::temp_directory_path() /
            ("tivelka_listing_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    // Names in no order, mixed case, a tenth of them not matching the pattern.
    for (int i = 0; i < kFiles; ++i) {
      const int scrambled = (i * 7919) % kFiles;
      const char* extension = i % 10 == 0 ? ".txt" : (i % 2 ? ".zks" : ".ZKS");
      std::ofstream(root_ / ("F" + std::to_string(10000 + scrambled) + extension));
    }
    for (int i = 0; i < 50; ++i) std::filesystem::create_directory(root_ / ("D" + std::to_string(i)));
  }
  ~LargeDirectory() { std::filesystem::remove_all(root_); }
  std::string path() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

void readingTheListing(benchmark::State& state) {
  LargeDirectory directory;
  PosixFileSystem files;
  DirListing listing;
  for (auto _ : state) {
    if (readDirListing(files, directory.path(), DosPath{}, "*.ZKS", listing) != 0)
      state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.counters["entries"] = listing.count();
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(readingTheListing)->Unit(benchmark::kMillisecond);

void sortingTheListing(benchmark::State& state) {
  std::vector<DirEntry> files;
  for (int i = 0; i < kFiles; ++i) {
    DirEntry entry;
    entry.name = "F" + std::to_string(10000 + (i * 7919) % kFiles) + ".ZKS";
    files.push_back(entry);
  }
  for (auto _ : state) {
    DirListing listing = makeDirListing(files, {});
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(sortingTheListing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tivelka
