/*
 * Checks the listing made from a memory image, first line by line and then by translating it back.
 * Cell 0 holds the entry address: cells before it are listed as data, the others as instructions,
 * each with its other reading as a comment. The exact-text tests split the listing with
 * listingLines; the last two hand it whole to the assembler.
 */
#include "translate/disassembler.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "support/listing_round_trip.h"
#include "translate/assembler.h"

namespace tivelka {
namespace {


// Also checks the frame of the listing: a single 0x1A, at the very end, right after a CR LF. The
// listing must not be empty, because back() is called on it.
std::vector<std::string> listingLines(const std::string& listing) {
  EXPECT_EQ(listing.back(), '\x1A');
  EXPECT_EQ(listing.find('\x1A'), listing.size() - 1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(listing.substr(start, end - start));
  // After the loop `start` is just past the last CR LF, which must be where the 0x1A stands.
  EXPECT_EQ(start, listing.size() - 1) << "the last line must end with CR LF";
  return lines;
}

constexpr std::string_view kEntryComment = "Точка входа в программу"_cp866;
const std::string kEntryLine = "ENT                 ; " + std::string(kEntryComment);

TEST(Disassembler, WorkedExample) {
  MemoryCells memory{};
  uint16_t cells[] = {0x001, 0x006, 0xA07, 0x108, 0xC00, 0xF00, 0x005, 0x803, 0x000};
  std::copy(std::begin(cells), std::end(cells), memory.begin());
  std::vector<std::string> lines = listingLines(disassembleMemory(memory));
  // 255 cells, since cell 0 gets no line of its own, and the ENT line.
  ASSERT_EQ(lines.size(), 256u);
  // Data is sign and magnitude in 12 bits: 0xA07 has the sign bit 0x800 and 0x207, so it reads
  // -519. Address 0 has no label and shows as question marks, escaped here so that they cannot
  // form a trigraph with the bracket.
  std::vector<std::string> expected = {
      kEntryLine,
      "LAB01: LDA (LAB06)  ; DW 6",
      "LAB02: ADD (LAB07)  ; DW -519",
      "LAB03: STA (LAB08)  ; DW 264",
      "LAB04: IPRT         ; DW -1024",
      "LAB05: HLT          ; DW -1792",
      "LAB06: LDA (LAB05)  ; DW 5",
      "LAB07: AND (LAB03)  ; DW -3",
      "LAB08: LDA (?\?\?)    ; DW 0",
      "LAB09: LDA (?\?\?)    ; DW 0",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), expected);
  EXPECT_EQ(lines.back(), "LABFF: LDA (?\?\?)    ; DW 0");
}

TEST(Disassembler, EmptyMemoryListsEveryCellAsAnInstruction) {
  std::vector<std::string> lines = listingLines(disassembleMemory(MemoryCells{}));
  // Entry 0 gives no ENT line, which leaves one line per cell from 1 to 255.
  ASSERT_EQ(lines.size(), 255u);
  for (unsigned address = 1; address <= 255; ++address)
    EXPECT_EQ(lines[address - 1], cellLabel(address) + ": LDA (?\?\?)    ; DW 0");
}

TEST(Disassembler, CellsBeforeTheEntryAreData) {
  MemoryCells memory{};
  // Cells 1 and 2 come before the entry and are data. The ENT line takes index 2, so cell 3 moves
  // to index 3.
  memory[0] = 3;
  memory[1] = 0x805;
  memory[3] = 0xF00;
  std::vector<std::string> lines = listingLines(disassembleMemory(memory));
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[0], "LAB01: DW -5        ; AND (LAB05)");
  EXPECT_EQ(lines[1], "LAB02: DW 0         ; LDA (?\?\?)");
  EXPECT_EQ(lines[2], kEntryLine);
  EXPECT_EQ(lines[3], "LAB03: HLT          ; DW -1792");
}

TEST(Disassembler, EntryPastTheLastCellMakesEverythingData) {
  // 0x1005 would name cell 5 if the upper bits were dropped; the whole word counts, so no cell is
  // reached and there is no ENT line.
  for (uint16_t entry : {256, 0x1005, 0xFFFF}) {
    MemoryCells memory{};
    memory[0] = entry;
    memory[255] = 0xF00;
    std::vector<std::string> lines = listingLines(disassembleMemory(memory));
    ASSERT_EQ(lines.size(), 255u) << entry;
    EXPECT_EQ(lines[254], "LABFF: DW -1792     ; HLT ") << entry;
  }
}

// Bits 8-11 choose the instruction. The low byte is an address for most, chooses the variant in
// groups 3 and C, and leaves no trace in 1DIV, NOT and HLT.
TEST(Disassembler, InstructionTexts) {
  struct Case {
    uint16_t word;
    const char* text;
  } cases[] = {
      {0x0AB, "LDA (LABAB)"}, {0x1FF, "STA (LABFF)"}, {0x207, "RADD(LAB07)"},
      {0x300, "NEG "},        {0x301, "ABS "},        {0x310, "SAR "},
      {0x311, "SAL "},        {0x3FF, "??? "},        {0x302, "??? "},
      {0x420, "JMP LAB20"},   {0x400, "JMP ?\?\?"},   {0x501, "RMUL(LAB01)"},
      {0x6FF, "1DIV"},        {0x700, "OR  (?\?\?)"}, {0x812, "AND (LAB12)"},
      {0x9AB, "NOT "},        {0xA07, "ADD (LAB07)"}, {0xB10, "MULT(LAB10)"},
      {0xC00, "IPRT"},        {0xC01, "RPRT"},        {0xC02, "HPRT"},
      {0xC03, "CLT "},        {0xC04, "BELL"},        {0xC05, "IN  "},
      {0xC10, "BPRT"},        {0xCFF, "ROLL"},        {0xC06, "??? "},
      {0xD20, "JPNP LAB20"},  {0xD00, "JPNP ?\?\?"},  {0xE05, "JZ  LAB05"},
      {0xF12, "HLT "},        {0xF0AB, "LDA (LABAB)"},  // bits 12-15 are not read
  };
  for (const Case& c : cases) EXPECT_EQ(instructionText(c.word), c.text) << std::hex << c.word;
  EXPECT_EQ(dataText(0x805), "DW -5");
  // The sign is kept even for a zero magnitude, so 0x800 and 0 stay different in the listing.
  EXPECT_EQ(dataText(0x800), "DW -0");
  EXPECT_EQ(cellLabel(171), "LABAB");
}

TEST(Disassembler, TranslatingTheListingGivesTheImageBack) {
  // A fixed seed repeats the same images, so a failing image number can be run again.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> anyWord(0, 0xFFFF);
  // Reaches past 255 so that some images have no entry and consist of data alone.
  std::uniform_int_distribution<int> anyCell(0, 300);
  for (int image = 0; image < 300; ++image) {
    MemoryCells memory{};
    int entry = anyCell(random);
    // Odd images with an entry past the end take a random word instead; setting 0x100 keeps it
    // above 255.
    memory[0] = static_cast<uint16_t>(entry > 255 && image % 2 ? anyWord(random) | 0x100 : entry);
    for (unsigned address = 1; address < 256; ++address) {
      uint16_t word;
      // Data cells take any word. An instruction cell is drawn again until its word can be written
      // in source, since one like 0x3FF lists as question marks that the assembler refuses.
      do {
        word = static_cast<uint16_t>(anyWord(random));
        if (image % 3 == 0) word &= 0xFFF;  // and without bits 12-15
      } while (!test::isDataCell(memory, address) && !test::hasSourceForm(word));
      memory[address] = word;
    }
    // Not always the image itself: 0xF0AB lists as LDA (LABAB), which says nothing of bits 12-15,
    // so the comparison is with what a round trip can keep.
    std::optional<MemoryCells> expected = test::imageAfterRoundTrip(memory);
    ASSERT_TRUE(expected) << "image " << image;
    std::string listing = disassembleMemory(memory);
    AssemblyResult result = assembleSource(listing);
    ASSERT_TRUE(result.succeeded()) << "image " << image << ": error " << result.error << " at "
                                    << result.errorPosition;
    ASSERT_EQ(result.memory, *expected) << "image " << image;
  }
}

// These words have no source form and list with question marks, a character outside the
// assembler's language. With entry 0, cell 1 is listed as an instruction, so the marks stand in
// the statement and not in its comment.
TEST(Disassembler, RejectedWordsAreRejectedByTheAssembler) {
  for (uint16_t word : {0x000, 0x400, 0xD00, 0x3FF, 0xC06}) {
    MemoryCells memory{};
    memory[1] = word;
    EXPECT_EQ(assembleSource(disassembleMemory(memory)).error, asmInvalidCharacter) << word;
  }
}

}  // namespace
}  // namespace tivelka
