#include "translate/assembler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/cp866.h"

namespace tivelka {
namespace {

// The text in a heap block of exactly its size, so reading past it is caught.
AssemblyResult assembleExact(std::string_view text) {
  std::unique_ptr<char[]> block(new char[text.size()]);
  std::copy(text.begin(), text.end(), block.get());
  return assembleSource(std::string_view(block.get(), text.size()));
}

TEST(Assembler, EmptyTextsTranslateToAnEmptyImage) {
  for (std::string_view text : {std::string_view(""), std::string_view("\x1A"),
                                std::string_view("\r\n\x1A"), std::string_view("  ;x")}) {
    AssemblyResult result = assembleExact(text);
    EXPECT_TRUE(result.succeeded()) << text;
    EXPECT_EQ(result.memory, (MemoryCells{})) << text;
  }
}

TEST(Assembler, TheEndOfTheViewEndsTheText) {
  struct Case {
    std::string_view text;
    int cells;  // HLTs translated
    int lineEnds;
  } cases[] = {
      {"HLT", 1, 0},          {"HLT\r\nHLT", 2, 1},  {"HLT\r\n", 1, 1},
      {"HLT\r", 1, 1},        {"HLT\r\x1A", 1, 1},   {"HLT ; no line end", 1, 0},
      {"HLT\x1AHLT HLT", 1, 0},  // bytes after the first 0x1A are not text
      {"HLT ;\x1A HLT", 1, 0},
  };
  for (const Case& c : cases) {
    AssemblyResult result = assembleExact(c.text);
    EXPECT_TRUE(result.succeeded()) << c.text;
    for (int cell = 1; cell <= c.cells; ++cell) EXPECT_EQ(result.memory[cell], 0xF00) << c.text;
    EXPECT_EQ(result.memory[c.cells + 1], 0) << c.text;
    EXPECT_EQ(result.lineEndsPassed, 2 * c.lineEnds) << c.text;
  }
  // A name cut off by the end of the text has no colon.
  AssemblyResult cut = assembleExact("HLT\r\nNAM");
  EXPECT_EQ(cut.error, asmMnemonicNotRecognized);
  EXPECT_EQ(cut.errorPosition, 5u);
  // A view that ends inside a longer string sees only its own bytes.
  std::string longer = "HLT HLT";
  EXPECT_TRUE(assembleSource(std::string_view(longer).substr(0, 3)).succeeded());
}

TEST(Assembler, ByteAfterCarriageReturnIsTakenAsLineFeed) {
  // The byte after a CR is skipped unexamined; a lone LF is an invalid character.
  EXPECT_EQ(assembleExact("HLT\rXHLT").memory[2], 0xF00);
  AssemblyResult lone = assembleExact("HLT \nHLT");
  EXPECT_EQ(lone.error, asmInvalidCharacter);
  EXPECT_EQ(lone.errorPosition, 4u);
  // Inside a word it spoils the whole word.
  EXPECT_EQ(assembleExact("HLT\nHLT").errorPosition, 0u);
}

TEST(Assembler, EveryByteOutsideTheLanguageIsInvalid) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text = "DW ";
    text += static_cast<char>(byte);
    text += "1";
    AssemblyResult result = assembleExact(text);
    bool wordByte = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                    (byte >= 'a' && byte <= 'z') || byte == '_' || byte == '-' ||
                    (byte >= 0x80 && byte <= 0xAF) || (byte >= 0xE0 && byte <= 0xEF);
    bool delimiter = std::string_view(" :\r\x1A,();").find(char(byte)) != std::string_view::npos;
    if (!wordByte && !delimiter) {
      EXPECT_EQ(result.error, asmInvalidCharacter) << byte;
      EXPECT_EQ(result.errorPosition, 3u) << byte;
    } else {
      EXPECT_NE(result.error, asmInvalidCharacter) << byte;
    }
  }
}

TEST(Assembler, TheTwoHundredFiftySixthLabelIsOneTooMany) {
  std::string text;
  for (int i = 0; i < kMaxLabels; ++i) text += "L" + std::to_string(i) + ":\r\n";
  EXPECT_TRUE(assembleExact(text + "HLT").succeeded());
  std::size_t extra = text.size();
  AssemblyResult result = assembleExact(text + "EXTRA: HLT");
  EXPECT_EQ(result.error, asmTooManyLabels);
  EXPECT_EQ(result.errorPosition, extra);
  // A name defined twice is reported as such even when the table is full.
  EXPECT_EQ(assembleExact(text + "L7: HLT").error, asmLabelRedefined);
}

TEST(Assembler, SourceOffsetsPointAtTheLexemeOfEachCell) {
  std::string text = "ENT\r\nSTART: LDA (A)\r\nJMP START\r\nIPRT\r\nA: DW 5, 6\r\nDS 2\r\nHLT";
  AssemblyResult result = assembleExact(text);
  ASSERT_TRUE(result.succeeded());
  auto at = [&](std::string_view lexeme, std::size_t from = 0) {
    return static_cast<uint16_t>(text.find(lexeme, from) + 1);
  };
  std::size_t ldaLine = text.find("LDA");
  MemoryCells expected{};
  expected[1] = at("A)", ldaLine);                // the label of a memory instruction
  expected[2] = at("START", text.find("JMP"));    // the label of a jump
  expected[3] = at("IPRT");                       // the keyword without operand
  expected[4] = at("5");                          // each DW value
  expected[5] = at("6");
  expected[6] = expected[7] = at("2");            // the DS count for every cell
  expected[8] = at("HLT");
  EXPECT_EQ(result.sourceOffset, expected);
}

TEST(Assembler, SourceOffsetsStopAtASecondPassError) {
  AssemblyResult result = assembleExact("HLT\r\nJMP NOWHERE\r\nHLT");
  EXPECT_EQ(result.error, asmLabelUndefined);
  EXPECT_EQ(result.sourceOffset[1], 1);
  EXPECT_EQ(result.sourceOffset[2], 0);
  EXPECT_EQ(result.sourceOffset[3], 0);
}

TEST(Assembler, TheEntryOffsetNamesTheEntThatSetCellZero) {
  struct Case {
    std::string text;
    std::size_t entAt;  // text position of the ENT, npos for none
    uint16_t entry;     // cell 0
  } cases[] = {
      {"HLT\r\nHLT", std::string::npos, 0},
      {"ENT\r\nHLT", 0, 1},
      {"HLT\r\n  ENT\r\nHLT", 7, 2},
      {"ENT\r\nHLT\r\nENT\r\nHLT", 10, 2},           // the last one sets the address
      {"ENT\r\nJMP NOWHERE\r\nENT\r\nHLT", 0, 1},    // the second pass stopped before the other
      {"HLT\r\nENT\r\nLDA X", 5, 2},                  // the first pass stopped after it
  };
  for (const Case& c : cases) {
    AssemblyResult result = assembleExact(c.text);
    EXPECT_EQ(result.entrySourceOffset, c.entAt == std::string::npos ? 0 : c.entAt + 1) << c.text;
    EXPECT_EQ(result.memory[kEntryCell], c.entry) << c.text;
  }
}

TEST(Assembler, TheSecondPassRunsOnlyAfterAFaultlessFirst) {
  EXPECT_TRUE(assembleExact("HLT").secondPassRan);
  EXPECT_TRUE(assembleExact("JMP NOWHERE").secondPassRan);
  EXPECT_FALSE(assembleExact("HLT\r\nLDA X").secondPassRan);
}

struct RecordingProgress : AssemblyProgress {
  mutable std::vector<int> reports;
  void statementStarted(int lineEndsPassed) const override { reports.push_back(lineEndsPassed); }
};

TEST(Assembler, ProgressCountsEachLineEndOncePerPass) {
  // DW reads one lexeme past its last value and puts it back; that must not count twice.
  RecordingProgress dw, fixed;
  AssemblyResult dwResult = assembleSource("DW 1\r\nDW 2\r\nDW 3\r\n\r\nHLT\x1A", &dw);
  AssemblyResult fixedResult = assembleSource("NEG\r\nNEG\r\nNEG\r\n\r\nHLT\x1A", &fixed);
  ASSERT_TRUE(dwResult.succeeded());
  EXPECT_EQ(dwResult.lineEndsPassed, 8);
  EXPECT_EQ(fixedResult.lineEndsPassed, 8);
  std::vector<int> expected = {0, 1, 2, 4, 4, 5, 6, 8};  // each statement, both passes
  EXPECT_EQ(fixed.reports, expected);
  // The put-back lexeme is reported when it is first read and again when it is read as
  // the next statement, each time with the same count.
  std::vector<int> expectedDw = {0, 1, 1, 2, 2, 4, 4, 4, 5, 5, 6, 6, 8, 8};
  EXPECT_EQ(dw.reports, expectedDw);
}

TEST(Assembler, ErrorMessagesHaveTheirTexts) {
  EXPECT_EQ(assemblerErrorMessage(asmMemoryOverflow), " Переполнение памяти!"_cp866);
  EXPECT_EQ(assemblerErrorMessage(asmNoComma), " Пропущена запятая!"_cp866);
  for (int code = 1; code <= 17; ++code) {
    std::string_view message = assemblerErrorMessage(code);
    if (code == 11) {
      EXPECT_TRUE(message.empty());
      continue;
    }
    ASSERT_GE(message.size(), 2u) << code;
    EXPECT_EQ(message[0], ' ') << code;
    EXPECT_NE(message[1], ' ') << code;
    EXPECT_EQ(message.back(), '!') << code;
  }
  EXPECT_TRUE(assemblerErrorMessage(0).empty());
  EXPECT_TRUE(assemblerErrorMessage(18).empty());
  EXPECT_TRUE(assemblerErrorMessage(-1).empty());
}

}  // namespace
}  // namespace tivelka
