/*
 * Checks the rules a program meets on its way in, as a link or as an upload. A link's payload is a
 * SharedProgram packed and unpacked again, and an uploaded file becomes an UploadPlan that gives
 * either a DOS name to store it under or a refusal. Both paths are held to the same size limits,
 * with 20000 bytes of text passed in, and to the same form of name. The tests are tables of inputs
 * that share no state with each other.
 */
#include "shell/shared_program.h"

#include <gtest/gtest.h>

#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "base/escaped_text.h"

namespace tivelka {
namespace {

TEST(SharedProgramTest, APackedProgramUnpacksToTheSameAndWrongSizesAreRefused) {
  // The 0x1A that ends the text is part of the bytes, and the round trip must bring it back
  // together with the CR LF pair.
  const SharedProgram text{StartFileKind::sourceText, "PROG.ZKS", "ENT\r\nHLT\x1a"};
  const UnpackedProgram back = unpackSharedProgram(packSharedProgram(text), 20000);
  ASSERT_TRUE(back.program) << back.error;
  EXPECT_EQ(back.program->kind, StartFileKind::sourceText);
  EXPECT_EQ(back.program->name, "PROG.ZKS");
  EXPECT_EQ(back.program->bytes, text.bytes);

  // The bytes made from an empty memory must already have the size the unpacker demands of an
  // image, or a link made from them would be refused.
  const SharedProgram image{StartFileKind::memoryImage, "A.ZKB", memoryImageBytes({})};
  ASSERT_TRUE(unpackSharedProgram(packSharedProgram(image), 20000).program);

  struct Case {
    std::string packed;
    std::string_view says;
  };
  // The first three payloads are broken in themselves; the others are well formed but hold a
  // program of a wrong size, which packing lets through. The X row splits its literal so that the
  // hex escape does not take the A as a further digit. The S row announces nine letters of name
  // where four follow. The 20002 letters are one over the 20,001 bytes a file may have.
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
    const UnpackedProgram result = unpackSharedProgram(c.packed, 20000);
    EXPECT_FALSE(result.program) << c.packed.size();
    // A fragment is enough, so the wording around it can change without breaking the test.
    EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
  }
}

// What a link or an upload accepts also opens: a file of at most 20,001 bytes, whatever
// its 0x1A would cut off, whose text up to that 0x1A, its line breaks made pairs, fits
// the editor.
TEST(SharedProgramTest, ATextFitsAsTheEditorOpensIt) {
  const std::string full(20000, 'a');
  const std::string shortText = "ENT\r\nHLT\r\n\x1a";
  // size must be at least the 11 bytes of shortText, or the unsigned subtraction wraps to a huge
  // count. padded(20001) puts 19,990 letters after the 0x1A.
  const auto padded = [&](std::size_t size) {
    return shortText + std::string(size - shortText.size(), 'a');
  };
  struct Case {
    std::string bytes;
    ProgramFit fit;
  };
  // Two limits apply together. The row of 20000 letters, 0x1A and 500 more has a text that would
  // fit, yet the file has 20,501 bytes. The row of 19,999 letters and a lone LF is a file of 20000
  // bytes whose text grows to 20,001; 19,998 letters with a CR LF come to exactly 20000.
  const Case cases[] = {
      {full, ProgramFit::opens},
      {full + "\x1a", ProgramFit::opens},                   // 20,001 bytes with the terminator
      {full + "\x1a" + std::string(500, 'b'), ProgramFit::textTooLong},
      {padded(20001), ProgramFit::opens},                   // what follows 0x1A is not read,
      {padded(20002), ProgramFit::textTooLong},             // but the file's size is judged
      {shortText + std::string(30000, 'a'), ProgramFit::textTooLong},
      {full + "b", ProgramFit::textTooLong},                // 20,001 bytes of text
      {std::string(19999, 'a') + "\n", ProgramFit::textTooLong},   // the lone LF becomes CR LF
      {std::string(19998, 'a') + "\r\n", ProgramFit::opens},
      {"", ProgramFit::opens},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(programFit(StartFileKind::sourceText, c.bytes, 20000), c.fit) << c.bytes.size();
    // The same bytes go through a link as well, so that the fit judged beforehand and the
    // unpacker's verdict cannot drift apart.
    const UnpackedProgram unpacked =
        unpackSharedProgram(packSharedProgram({StartFileKind::sourceText, "T.ZKS", c.bytes}), 20000);
    EXPECT_EQ(unpacked.program.has_value(), c.fit == ProgramFit::opens) << c.bytes.size();
  }
  // An image must have 512 bytes exactly. 513 is far below the text limit passed along and is
  // still refused, with a result of its own.
  EXPECT_EQ(programFit(StartFileKind::memoryImage, std::string(512, '\0'), 20000), ProgramFit::opens);
  EXPECT_EQ(programFit(StartFileKind::memoryImage, std::string(513, '\0'), 20000),
            ProgramFit::imageNotWhole);
}

// A refused name is replaced whole by NONAME, with the extension taken from the kind and not from
// the offer: PROG.ZKS offered for an image becomes NONAME.ZKB. An accepted name is stored in
// capitals, Cyrillic letters included.
TEST(SharedProgramTest, AnOfferedNameIsKeptOnlyWhenTheSaveFormsWouldTakeIt) {
  struct Case {
    std::string offered;
    StartFileKind kind;
    std::string stored;
  };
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
  // Names are compared without regard to case, so prog.zks occupies PROG.ZKS; PROG1.ZKS is taken
  // too, which leaves 2. LONGNAME already fills eight letters, so its last one gives way to the
  // digit.
  EXPECT_EQ(freeDosName("NEW.ZKS", names), "NEW.ZKS");
  EXPECT_EQ(freeDosName("PROG.ZKS", names), "PROG2.ZKS");
  EXPECT_EQ(freeDosName("LONGNAME.ZKS", names), "LONGNAM2.ZKS");
  EXPECT_EQ(freeDosName("OTHER.ZKB", names), "OTHER1.ZKB");

  std::vector<std::string> full = {"AAAAAAAA.ZKS"};
  // The name and its nine one-digit variants are taken. Ten needs two digits, so the stem shrinks
  // to six letters to stay within eight.
  for (int n = 1; n <= 9; ++n) full.push_back("AAAAAAA" + std::to_string(n) + ".ZKS");
  EXPECT_EQ(freeDosName("AAAAAAAA.ZKS", full), "AAAAAA10.ZKS");
}

// An upload never replaces a file and never lands under a name the dialogs cannot list.
TEST(SharedProgramTest, AnUploadGetsTheLinksNameRulesAndSizeLimits) {
  // summa.zks and SUMMA1.ZKS push an uploaded SUMMA.ZKS to number 2. NONAME.ZKS is taken as well,
  // so a name that has to be replaced becomes NONAME1.ZKS.
  const std::vector<std::string> names = {"summa.zks", "SUMMA1.ZKS", "NONAME.ZKS"};
  const std::string text = "ENT\r\nHLT\x1a";
  struct Case {
    std::string offered;
    std::string bytes;
    // Empty when the upload is refused; the line must then name the file and give the reason.
    std::optional<std::string> stored;
    std::string_view says;
  };
  // Names are offered in UTF-8 and stored in CP866, while the line about them stays in UTF-8.
  const Case cases[] = {
      {"prog.zks", text, "PROG.ZKS", "Файл PROG.ZKS загружен на C:."},
      {"Code.ZKB", std::string(512, '\0'), "CODE.ZKB", "Файл CODE.ZKB загружен на C:."},
      {"сумма.zks", text, std::string("СУММА.ZKS"_cp866), "Файл СУММА.ZKS загружен на C:."},
      {"SUMMA.ZKS", text, "SUMMA2.ZKS", "SUMMA.ZKS на C: уже есть: загруженный файл записан рядом как SUMMA2.ZKS."},
      {"my long program name.zks", text, "NONAME1.ZKS",
       "Имя «my long program name.zks» не в форме ИМЯ.РАС (до 8 и до 3 символов): "
       "файл записан на C: как NONAME1.ZKS."},
      {"notes.txt", text, std::nullopt, "загружаются только файлы .ZKS и .ZKB"},
      {"big.zks", std::string(30000, 'a'), std::nullopt, "текст в нём длиннее 20000 байт"},
      {"big.zks", std::string(20000, 'a') + "b", std::nullopt, "длиннее 20000 байт"},
      {"big.zks", "ENT\r\nHLT\r\n\x1a" + std::string(30000, 'a'), std::nullopt,
       "длиннее 20000 байт"},
      {"short.zkb", std::string(511, '\0'), std::nullopt, "ровно 512 байт"},
      // The browser's name is outside text: shown escaped, it cannot turn the line
      // around nor write into the page.
      {"evil\u202Egpj.zks", text, "NONAME1.ZKS", "Имя «evil\\u202Egpj.zks» не в форме"},
      {"a\x1b]0;T\a.txt", text, std::nullopt, "Файл «a\\e]0;T\\a.txt» не загружен"},
  };
  for (const Case& c : cases) {
    const UploadPlan plan = planUpload(c.offered, c.bytes, names, 20000);
    EXPECT_EQ(plan.dosName, c.stored) << c.offered;
    EXPECT_NE(plan.line.find(c.says), std::string::npos) << plan.line;
    if (!c.stored) {
      // The refusal quotes the name as escapedText gives it, so the ESC and BEL of the last row
      // appear as visible escapes.
      EXPECT_NE(plan.line.find("«" + escapedText(c.offered) + "» не загружен"), std::string::npos)
          << plan.line;
    }
  }
}

}  // namespace
}  // namespace tivelka
