// Reading and sorting the listing of a directory of 10,000 and of 100,000 files as the
// file dialogs do at every change of directory or pattern: the names, the DOS names,
// the pattern, the sort, the cap and the status of each entry kept; beside it, in the
// same run, "ls -1" of the same directory, the yardstick.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/dos/dir_listing.h"

namespace tivelka {
namespace {

constexpr int kFiles = 10000;

class LargeDirectory {
 public:
  explicit LargeDirectory(int files) {
    root_ = std::filesystem::temp_directory_path() /
            ("tivelka_listing_bench_" + std::to_string(::getpid()) + "_" + std::to_string(files));
    std::filesystem::create_directories(root_);
    // Names in no order, mixed case, a tenth of them not matching the pattern.
    for (int i = 0; i < files; ++i) {
      const int scrambled = (i * 7919) % files;
      const char* extension = i % 10 == 0 ? ".txt" : (i % 2 ? ".zks" : ".ZKS");
      std::ofstream(root_ / ("F" + std::to_string(100000 + scrambled) + extension));
    }
    for (int i = 0; i < 50; ++i) std::filesystem::create_directory(root_ / ("D" + std::to_string(i)));
  }
  ~LargeDirectory() { std::filesystem::remove_all(root_); }
  std::string path() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

// One directory of each size for the whole run, made when first asked for.
const LargeDirectory& directoryOf(int files) {
  static LargeDirectory small(10000);
  if (files == 10000) return small;
  static LargeDirectory large(100000);
  return large;
}

void readingTheListing(benchmark::State& state) {
  const LargeDirectory& directory = directoryOf(static_cast<int>(state.range(0)));
  PosixFileSystem files;
  DirListing listing;
  for (auto _ : state) {
    if (readDirListing(files, directory.path(), DosPath{}, "*.ZKS", listing) != 0)
      state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(listing.entries.data());
  }
  state.counters["entries"] = listing.count();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readingTheListing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void listingByLs(benchmark::State& state) {
  const LargeDirectory& directory = directoryOf(static_cast<int>(state.range(0)));
  const std::string command = "ls -1 " + directory.path() + " >/dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("ls failed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(listingByLs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
