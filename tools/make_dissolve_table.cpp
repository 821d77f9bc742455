// Writes RANDOM.ZKR, the table that orders the screen dissolve: the byte offsets
// 0, 2, ..., 3998 of the 2000 screen cells, shuffled with a fixed seed so that every
// build dissolves the same way, as 2000 little-endian 16-bit values.
//   make_dissolve_table OUTPUT
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kCells = 2000;

// A small fixed generator (xorshift64*), so the table does not depend on the library.
struct Generator {
  uint64_t state = 0x2545F4914F6CDD1DULL;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dissolve_table OUTPUT\n");
    return 2;
  }
  std::vector<uint16_t> offsets(kCells);
  for (int cell = 0; cell < kCells; ++cell) offsets[cell] = static_cast<uint16_t>(2 * cell);
  Generator generator;
  for (int i = kCells - 1; i > 0; --i) std::swap(offsets[i], offsets[generator.below(i + 1)]);

  std::vector<unsigned char> bytes;
  for (uint16_t offset : offsets) {
    bytes.push_back(offset & 0xFF);
    bytes.push_back(offset >> 8);
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
