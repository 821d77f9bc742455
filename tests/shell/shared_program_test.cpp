/*
 * Packs programs into one string and unpacks them again, then checks what becomes of the name that
 * travels with a program. The first test covers the round trip and the refusals, the second the
 * name a received program is stored under, the third the number added when that name is taken.
 */
#include "shell/shared_program.h"

#include <gtest/gtest.h>

#include "files/formats/memory_image.h"
#include "base/cp866.h"

namespace tivelka {
namespace {

TEST(SharedProgramTest, APackedProgramUnpacksToTheSameAndWrongSizesAreRefused) {
  const SharedProgram text{StartFileKind::sourceText, "PROG.ZKS", "ENT\r\nHLT\x1a"};
  // 20001 is the limit for a text: 20000 characters and the closing 0x1A. With it passed, the
  // 20002-byte text below is refused, and the message speaks of 20000.
  const UnpackedProgram back = unpackSharedProgram(packSharedProgram(text), 20001);
  ASSERT_TRUE(back.program) << back.error;
  EXPECT_EQ(back.program->kind, StartFileKind::sourceText);
  EXPECT_EQ(back.program->name, "PROG.ZKS");
  EXPECT_EQ(back.program->bytes, text.bytes);

  const SharedProgram image{StartFileKind::memoryImage, "A.ZKB", memoryImageBytes({})};
  ASSERT_TRUE(unpackSharedProgram(packSharedProgram(image), 20001).program);

  struct Case {
    std::string packed;
    std::string_view says;
  };
  // The second literal is split because A is a hex digit and would otherwise join the \x01 escape.
  // In the third, the length byte promises 9 name bytes and only 4 follow.
  const Case refused[] = {
      {"", "повреждена"},
      {"X\x01" "A", "повреждена"},
      {std::string("S\x09") + "PROG", "повреждена"},  // the name runs past the end
      {packSharedProgram({StartFileKind::sourceText, "T.ZKS", std::string(20002, 'a')}),
       "20000"},
      {packSharedProgram({StartFileKind::memoryImage, "A.ZKB", std::string(511, '\0')}), "512"},
      {packSharedProgram({StartFileKind::memoryImage, "A.ZKB", std::string(513, '\0')}), "512"},
  };
  for (const Case& c : refused) {
    const UnpackedProgram result = unpackSharedProgram(c.packed, 20001);
    EXPECT_FALSE(result.program) << c.packed.size();
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
  }
}

TEST(SharedProgramTest, AnOfferedNameIsKeptOnlyWhenTheSaveFormsWouldTakeIt) {
  struct Case {
    std::string offered;
    StartFileKind kind;
    std::string stored;
  };
  // Small letters are raised, Cyrillic ones in CP866 too. A name that fails is replaced whole by
  // NONAME with the extension of the kind, not repaired.
  const Case cases[] = {
      {"prog.zks", StartFileKind::sourceText, "PROG.ZKS"},
      {"CODE.ZKB", StartFileKind::memoryImage, "CODE.ZKB"},
      {std::string("сумма.zks"_cp866), StartFileKind::sourceText,
       std::string("СУММА.ZKS"_cp866)},
      {"PROG.ZKS", StartFileKind::memoryImage, "NONAME.ZKB"},  // not the kind's extension
      {"PROG", StartFileKind::sourceText, "NONAME.ZKS"},
      {"TOOLONGNAME.ZKS", StartFileKind::sourceText, "NONAME.ZKS"},
      {"SUB/PROG.ZKS", StartFileKind::sourceText, "NONAME.ZKS"},
      {"..\\PROG.ZKS", StartFileKind::sourceText, "NONAME.ZKS"},
      {"C:PROG.ZKS", StartFileKind::sourceText, "NONAME.ZKS"},
      {"A B.ZKS", StartFileKind::sourceText, "NONAME.ZKS"},
      {std::string("P\nQ.ZKS"), StartFileKind::sourceText, "NONAME.ZKS"},
      {"", StartFileKind::memoryImage, "NONAME.ZKB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sharedProgramName(c.offered, c.kind), c.stored) << c.offered;
}

TEST(SharedProgramTest, ATakenNameGetsTheFirstFreeNumberWithinEightLetters) {
  const std::vector<std::string> names = {"prog.zks", "PROG1.ZKS", "LONGNAME.ZKS", "LONGNAM1.ZKS",
                                          "other.zkb"};
  EXPECT_EQ(freeDosName("NEW.ZKS", names), "NEW.ZKS");
  // The comparison ignores case, so prog.zks takes PROG.ZKS; PROG1 is in the list as well, which
  // leaves 2.
  EXPECT_EQ(freeDosName("PROG.ZKS", names), "PROG2.ZKS");
  EXPECT_EQ(freeDosName("LONGNAME.ZKS", names), "LONGNAM2.ZKS");
  EXPECT_EQ(freeDosName("OTHER.ZKB", names), "OTHER1.ZKB");

  std::vector<std::string> full = {"AAAAAAAA.ZKS"};
  // With 1 to 9 taken the number needs two digits, so two letters give way: six of the eight A and
  // then 10.
  for (int n = 1; n <= 9; ++n) full.push_back("AAAAAAA" + std::to_string(n) + ".ZKS");
  EXPECT_EQ(freeDosName("AAAAAAAA.ZKS", full), "AAAAAA10.ZKS");
}

}  // namespace
}  // namespace tivelka
