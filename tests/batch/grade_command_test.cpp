// "tivelka grade" as the built program: a class with every kind of pupil's file, the
// gradebook, the exit statuses and the example class in examples/.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "batch/batch_command_fixture.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

using test::BatchCommandTest;
using test::contentOf;
using test::Outcome;
using test::shellOutput;

// Runs the tivelka command on real files in a test directory and compares its exit status, its two
// output streams and the gradebook it writes. Most tests share kTask: its two case names are
// repeated in pupilLines, and its twelve lines fix the positions in the expected error messages,
// so a change here must be carried through to both. Pupils' programs come mainly from program(),
// which puts their data where the task sets it. The tests go from single files to bad arguments,
// then folders, hostile names and the example class.
const std::string kTask =
    "title = \"Сумма\"\n"
    "max-steps = 1000\n"
    "[[case]]\n"
    "name = \"пять и семь\"\n"
    "set = [\"20=5\", \"21=7\"]\n"
    "keys = \"A\"\n"
    "board = [12, 65]\n"
    "[[case]]\n"
    "name = \"с минусом, и запятой\"\n"
    "set = [\"20=-3\", \"21=D-4\"]\n"
    "keys = \"z\"\n"
    "board = [\"-7\", \"122\"]\n";

// Cells 20 and 21 hold the data, after seven cells of code and a filler.
std::string program(const std::string& code) { return "ENT\n" + code + "DS 25\nA: DW 0\nB: DW 0\n"; }

// Adds only the expected wording of a graded pupil; running the command and writing the files come
// from the base fixture.
class GradeCommandTest : public BatchCommandTest {
 protected:
  // The report's lines of a pupil whose two cases end with these verdicts.
  std::string pupilLines(const std::string& pupil, const std::string& first,
                         const std::string& second, int passed) const {
    // The names must be those of kTask, in its order. A pupil counts as passed only with both
    // cases, so a total of 1 still ends in the failing word.
    return pupil + ": пять и семь: " + first + "\n" + pupil + ": с минусом, и запятой: " + second +
           "\n" + pupil + ": итог: " + std::to_string(passed) + " из 2, " +
           (passed == 2 ? "зачтено" : "не зачтено") + "\n";
  }
};

// Ten hand-ins, good and bad, go through one call, which shows that a file that cannot be used
// does not stop the grading of those after it.
TEST_F(GradeCommandTest, EveryPupilGetsALineACaseInTheOrderGivenWhateverTheirFile) {
  std::string task = put("task.toml", kTask);
  // ENT and six instructions take seven cells, and the 25 of DS bring the total to 32, hexadecimal
  // 20, where the task sets its first number. An instruction more or less would move A and B away
  // from the cells the task fills.
  std::string right = put("right.zks", program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n"));
  // SUB is only a label here: the program adds A to itself, giving 5 + 5 = 10 instead of 12 and -3
  // - 3 = -6 instead of -7.
  std::string wrong = put("wrong.zks", program("LDA (A)\nSUB: ADD (A)\nIPRT\nIN\nIPRT\nHLT\n"));
  // Prints both right lines before it loops, so only the step limit of 1000 can fail it.
  std::string runsOn = put("runs_on.zks", program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nL: JMP L\n"));
  std::string overflows =
      put("overflow.zks", "ENT\nLDA (M)\nADD (M)\nHLT\nM: DW 2047\n");
  std::string broken = put("broken.zks", "ENT\nLDA A\n");
  // As 37 is odd, the first 256 bytes take every value once, starting with 11, so the file holds
  // control bytes, line ends and high bytes alike. The expected message points at the very first
  // character.
  std::string binary(300, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 37 + 11) % 256);
  std::string binaryFile = put("binary.zks", binary);
  std::string huge = put("huge.zks", std::string(10'000'000, ';'));
  std::string missing = path("missing.zks");
  // Opening a FIFO to read normally waits for a writer, and none ever comes here. The command must
  // report the file instead of hanging the whole test.
  std::string fifo = path("fifo.zks");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The image is translated from right.zks, so it must both pass and be listed as matching it at
  // the end of the report.
  std::string image = path("RIGHT.ZKB");
  ASSERT_EQ(tivelka({"asm", right, "-o", image}).exitStatus, 0);

  Outcome graded = tivelka({"grade", task, right, wrong, runsOn, overflows, broken, binaryFile, huge,
                            missing, fifo, image, "--csv", path("journal.csv")});
  // Status 1 means that grading was done but not everyone passed. Pupils' troubles belong in the
  // report, so standard error stays empty.
  EXPECT_EQ(graded.exitStatus, 1);
  EXPECT_EQ(graded.err, "");
  const std::string stepLimit = "не зачтено: программа не остановилась за 1000 команд";
  // An unusable file gets one line with its reason in place of the case lines, then a total of
  // zero. The reason names the file again, which is why the path appears twice in that line.
  auto unusable = [&](const std::string& file, const std::string& reason) {
    return file + ": не проверена: " + reason + "\n" + file + ": итог: 0 из 2, не зачтено\n";
  };
  // The whole text is compared, so the order of pupils, the summary of each case and the final
  // match list are all fixed. The overflowing program printed nothing, yet it is the wrong end
  // that is reported, not the missing board line.
  EXPECT_EQ(graded.out,
            "Задание: Сумма\n" + pupilLines(right, "зачтено", "зачтено", 2) +
                pupilLines(wrong, "не зачтено: строка табло 1: ожидалось \"12\", пришло \"10\"",
                           "не зачтено: строка табло 1: ожидалось \"-7\", пришло \"-6\"", 0) +
                pupilLines(runsOn, stepLimit, stepLimit, 0) +
                pupilLines(overflows,
                           "не зачтено: конец выполнения \"Переполнение!\", ожидался \"Ошибок нет.\"",
                           "не зачтено: конец выполнения \"Переполнение!\", ожидался \"Ошибок нет.\"", 0) +
                unusable(broken, broken + ":2:1: Пропущена открывающая скобка!") +
                unusable(binaryFile, binaryFile + ":1:1: Недопустимые символы!") +
                unusable(huge, huge + ": Файл очень длинный.") +
                unusable(missing, missing + ": Файл не найден.") +
                unusable(fifo, fifo + ": Ошибка доступа.") +
                pupilLines(image, "зачтено", "зачтено", 2) +
                "Случай пять и семь: зачтён 2 из 10\n"
                "Случай с минусом, и запятой: зачтён 2 из 10\n"
                "Зачтено программ: 2 из 10\n"
                "совпадают: " + right + ", " + image + "\n");
  // The mark column is empty because kTask defines no marks, and the last two columns hold the
  // points for each case. Only the second case name is quoted, for its comma. Unusable pupils keep
  // a full row of zeros, so every row has the same columns.
  EXPECT_EQ(contentOf(path("journal.csv")),
            "ученик,зачтено,всего,баллы,из,оценка,пять и семь,\"с минусом, и запятой\"\n" + right +
                ",2,2,2,2,,1,1\n" + wrong + ",0,2,0,2,,0,0\n" + runsOn + ",0,2,0,2,,0,0\n" + overflows +
                ",0,2,0,2,,0,0\n" + broken + ",0,2,0,2,,0,0\n" + binaryFile + ",0,2,0,2,,0,0\n" + huge +
                ",0,2,0,2,,0,0\n" + missing + ",0,2,0,2,,0,0\n" + fifo + ",0,2,0,2,,0,0\n" + image + ",2,2,2,2,,1,1\n");

  // One of two cases passed still fails the pupil; all passed is status 0.
  std::string half =
      put("half.zks", program("LDA (A)\nADD (B)\nIPRT\nLDA (K)\nIPRT\nHLT\n") + "K: DW 65\n");
  // K always prints 65, the code of A. The first case expects just that, while the second wants
  // 122 for z, so exactly one passes.
  Outcome halfGraded = tivelka({"grade", task, half});
  EXPECT_EQ(halfGraded.exitStatus, 1);
  EXPECT_NE(halfGraded.out.find(half + ": итог: 1 из 2, не зачтено\n"), std::string::npos);
  Outcome allRight = tivelka({"grade", task, right, image});
  EXPECT_EQ(allRight.exitStatus, 0);
  EXPECT_EQ(allRight.out, "Задание: Сумма\n" + pupilLines(right, "зачтено", "зачтено", 2) +
                              pupilLines(image, "зачтено", "зачтено", 2) +
                              "Случай пять и семь: зачтён 2 из 2\n"
                              "Случай с минусом, и запятой: зачтён 2 из 2\n"
                              "Зачтено программ: 2 из 2\n"
                              "совпадают: " + right + ", " + image + "\n");
}

// Each entry must end with status 2, which sets a call that cannot be carried out apart from a
// class with failing pupils.
TEST_F(GradeCommandTest, ABrokenTaskOrBadArgumentsAreStatusTwoWithOneLine) {
  std::string task = put("task.toml", kTask);
  std::string pupil = put("p.zks", program("HLT\n"));
  std::string broken = put("broken.toml", kTask + "[[case]]\nname = \"x\"\nboard = [1]\nend = \"loop\"\n");
  // Well under the size limit, but a table a part would take the parser too deep.
  std::string dotted = "a";
  // Makes a key of 250000 parts in about half a million bytes. The expected refusal at 2:2, just
  // past the bracket, names the limit of 16 parts.
  for (int i = 1; i < 250000; ++i) dotted += ".a";
  std::string deep = put("dt.toml", "title=\"x\"\n[" + dotted + "]\n");
  // The folder holds only another folder, whose name ends like a program's. It must not count as
  // one, so the command finds nothing to grade.
  std::string emptyFolder = path("empty");
  ASSERT_EQ(::mkdir(emptyFolder.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((emptyFolder + "/folder.zks").c_str(), 0700), 0);
  // An empty error means that only the start of the message is checked.
  struct Bad {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Bad cases[] = {
      {{"grade"},
       "tivelka: команде grade нужны файл задания и хотя бы одна программа или директория (tivelka --help)\n"},
      {{"grade", task},
       "tivelka: команде grade нужны файл задания и хотя бы одна программа или директория (tivelka --help)\n"},
      {{"grade", task, emptyFolder}, "tivelka: в названных директориях нет программ (*.ZKS, *.ZKB)\n"},

      {{"grade", task, pupil, "--jobs", "2"}, "tivelka: неизвестный ключ --jobs (tivelka --help)\n"},
      {{"grade", task, pupil, "--csv"}, "tivelka: после ключа --csv нужно значение (tivelka --help)\n"},
      {{"grade", task, pupil, "--csv", pupil},
       "tivelka: --csv " + pupil + ": это программа ученика, она не будет перезаписана (tivelka --help)\n"},
      {{"grade", task, pupil, "--csv", task}, "tivelka: " + task + ": это входной файл, он не будет перезаписан\n"},
      {{"grade", broken, pupil},
       broken + ":16:7: end ждёт одно из слов finished, overflow, division-by-zero, input-ran-out\n"},
      {{"grade", path("none.toml"), pupil}, "tivelka: " + path("none.toml") + ": Файл не найден.\n"},
      {{"grade", deep, pupil}, deep + ":2:2: в ключе больше 16 частей, разделённых точками\n"},
      {{"grade", task, pupil, "--csv", path("no/such/dir/j.csv")}, ""},  // the file error, below
  };
  for (const Bad& bad : cases) {
    Outcome outcome = tivelka(bad.arguments);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.err;
    // The nine characters compared are the command's name, the colon and the space.
    if (!bad.error.empty()) EXPECT_EQ(outcome.err, bad.error);
    else EXPECT_EQ(outcome.err.substr(0, 9), "tivelka: ");
  }
  // One of the calls above named the task itself as the gradebook; its text must have survived
  // that.
  EXPECT_EQ(contentOf(task), kTask);
}

// The pupils of each total line, in the order the report has them.
std::vector<std::string> gradedPupils(const std::string& report) {
  // Works only while no pupil's name contains the mark searched for, which holds for the names
  // used below.
  std::vector<std::string> pupils;
  // Takes the text between the last line end before the mark and the mark itself. With no line end
  // before it, the name starts at the beginning of the report.
  for (std::size_t at = 0, end; (end = report.find(": итог: ", at)) != std::string::npos;) {
    std::size_t start = report.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    pupils.push_back(report.substr(start, end - start));
    // If the last line has no line end, this becomes npos, the next search finds nothing and the
    // loop stops.
    at = report.find('\n', end);
  }
  return pupils;
}

// A folder gives its programs in name order, letter case folded, Cyrillic too; files
// reached twice count once, at their first place; what cannot be read is a pupil
// that is not graded, a folder inside and other files are nothing.
TEST_F(GradeCommandTest, FoldersGiveTheirProgramsInNameOrderEachFileOnce) {
  std::string task = put("task.toml", kTask);
  std::string folder = path("class");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string right = program("LDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\n");
  // The names test the order: Ё sorts as Е, so Ёжиков falls between Егоров and Ежов, and ABC and
  // abc differ only in case, with the capitals expected first. The extensions vary in case too.
  const char* names[] = {"яблоков.zks", "Ежов.ZKS", "Ёжиков.zks", "Егоров.Zks", "abc.ZKS",
                         "ABC.zks", "Zorin.zks", "b.zks"};
  for (const char* name : names) put(std::string("class/") + name, right);
  ASSERT_EQ(tivelka({"asm", path("class/b.zks"), "-o", path("class/Ivanov.ZKB")}).exitStatus, 0);
  // Neither this file nor the next is taken from the folder: one has another extension, the other
  // has nothing before it. Both hold a right program, so taking either would change the totals.
  put("class/notes.txt", right);
  put("class/.zks", right);
  ASSERT_EQ(::mkdir(path("class/old.zks").c_str(), 0700), 0);
  put("class/old.zks/x.zks", right);
  // The link leads nowhere, but it is still listed as a pupil, so that a hand-in that cannot be
  // read is not silently dropped.
  ASSERT_EQ(::symlink("nowhere.zks", path("class/gone.zks").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("class/pipe.zks").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("b.zks", path("class/link.zks").c_str()), 0);  // b again
  std::string outside = put("extra.txt", right);  // a file named itself may have any name

  // Zorin keeps the first place because it is named before the folder. The folder again with a
  // slash, and b by its own path, add nobody.
  Outcome graded =
      tivelka({"grade", task, path("class/Zorin.zks"), folder, outside, folder + "/", path("class/b.zks")});
  EXPECT_EQ(graded.exitStatus, 1) << graded.err;
  EXPECT_EQ(graded.err, "");
  EXPECT_EQ(gradedPupils(graded.out),
            (std::vector<std::string>{path("class/Zorin.zks"), path("class/ABC.zks"), path("class/abc.ZKS"),
                                      path("class/b.zks"), path("class/gone.zks"), path("class/Ivanov.ZKB"),
                                      path("class/pipe.zks"), path("class/Егоров.Zks"),
                                      path("class/Ёжиков.zks"), path("class/Ежов.ZKS"),
                                      path("class/яблоков.zks"), outside}));
  EXPECT_NE(graded.out.find(path("class/gone.zks") + ": не проверена: " + path("class/gone.zks") +
                            ": Файл не найден.\n"),
            std::string::npos);
  EXPECT_NE(graded.out.find(path("class/pipe.zks") + ": не проверена: " + path("class/pipe.zks") +
                            ": Ошибка доступа.\n"),
            std::string::npos);
  // Twelve different pupils remain, and all but the dangling link and the FIFO pass.
  EXPECT_NE(graded.out.find("Зачтено программ: 10 из 12\n"), std::string::npos);

  // A gradebook may not replace a pupil reached through a folder either.
  Outcome refused = tivelka({"grade", task, folder, "--csv", path("class/link.zks")});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err, "tivelka: --csv " + path("class/link.zks") +
                             ": это программа ученика, она не будет перезаписана (tivelka --help)\n");
}

// A pupil's file whose name holds line ends cannot forge a line of the report or a
// row of the gradebook; a title cannot set the terminal's, for the task is refused;
// a task's key is named escaped.
TEST_F(GradeCommandTest, NamesAndTheTitleAreShownEscapedInTheReportAndTheGradebook) {
  std::string task = put("task.toml", kTask);
  // Replaces only the first line of kTask. The doubled backslashes leave the escapes for the TOML
  // reader to decode, so the control characters appear only in the parsed title.
  std::string titled = put("titled.toml", "title = \"\\u001B]0;T\\u0007Сумма\"\n" +
                                              kTask.substr(kTask.find('\n') + 1));
  // Printed raw, the middle part of this name would be a line of its own, saying that IVANOV
  // passed.
  std::string forger = put("Y\nIVANOV.ZKS: итог: 2 из 2, зачтено\nZ.ZKS", "ENT\nLDA A\n");
  const std::string root = dir_.root().string();
  const std::string shown = root + "/Y\\nIVANOV.ZKS: итог: 2 из 2, зачтено\\nZ.ZKS";
  Outcome graded = tivelka({"grade", task, forger, "--csv", path("journal.csv")});
  EXPECT_EQ(graded.exitStatus, 1);
  EXPECT_EQ(graded.err, "");
  EXPECT_EQ(graded.out, "Задание: Сумма\n" + shown + ": не проверена: " + shown +
                            ":2:1: Пропущена открывающая скобка!\n" + shown +
                            ": итог: 0 из 2, не зачтено\n"
                            "Случай пять и семь: зачтён 0 из 1\n"
                            "Случай с минусом, и запятой: зачтён 0 из 1\n"
                            "Зачтено программ: 0 из 1\n");
  // The line ends are escaped, so the pupil stays in one row; the quotes are there for the comma
  // in the name.
  EXPECT_EQ(contentOf(path("journal.csv")),
            "ученик,зачтено,всего,баллы,из,оценка,пять и семь,\"с минусом, и запятой\"\n\"" + shown +
                "\",0,2,0,2,,0,0\n");

  std::string strangeKey = put("key.toml", kTask + "\"\\u001B[2J\" = 1\n");
  Outcome refused = tivelka({"grade", strangeKey, forger});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.err, strangeKey + ":13:1: неизвестный ключ \"\\e[2J\"\n");
  Outcome untitled = tivelka({"grade", titled, forger});
  EXPECT_EQ(untitled.exitStatus, 2);
  EXPECT_EQ(untitled.out, "");
  EXPECT_EQ(untitled.err, titled + ":1:9: в title не может быть управляющих знаков\n");
}

// The example class, graded by the command lines its task file gives, in a copy of
// its folder: two pupils pass (and match), one loses the Cyrillic key's points, one
// prints the right lines and then runs on, one forgot the key, one does not translate.
TEST_F(GradeCommandTest, TheExampleClassIsGradedByTheCommandLinesOfItsTask) {
  const std::filesystem::path examples = std::filesystem::path(TIVELKA_SOURCE_DIR) / "examples/grade";
  // Works on a copy because the first command writes class.xlsx into the folder it grades.
  std::filesystem::copy(examples, dir_.root() / "class");
  const std::string folder = (dir_.root() / "class").string();
  std::string task = test::contentOf(folder + "/task.toml");
  std::vector<std::string> commands;
  // Collects the commands from the task's comment lines; the 4 skips the "#   " before each, and
  // the command runs to the end of its line.
  for (std::size_t at = task.find("#   tivelka "); at != std::string::npos; at = task.find("#   tivelka ", at + 1))
    commands.push_back(task.substr(at + 4, task.find('\n', at) - at - 4));
  // An assertion that stops the test, since both commands are used by index below.
  ASSERT_EQ(commands.size(), 2u) << task;
  EXPECT_EQ(commands[0], "tivelka grade task.toml . --xlsx class.xlsx");

  auto [report, status] = shellOutput(folder, commands[0]);
  EXPECT_EQ(status, 1) << report;
  // ORLOV's 31 is 159 - 128: the key's code without its eighth bit.
  for (const char* line : {"IVANOV.ZKS: итог: 6 из 6, зачтено, оценка 5\n",
                           "KOZLOV.ZKS: не проверена: KOZLOV.ZKS:2:9: Пропущена открывающая скобка!\n",
                           "ORLOV.ZKS: русская буква: не зачтено: строка табло 2: ожидалось \"159\", пришло \"31\"\n",
                           "ORLOV.ZKS: итог: 4 из 6, не зачтено, оценка 3\n",
                           "PETROV.ZKS: положительные (пример): не зачтено: программа не остановилась за 100000 команд\n",
                           "PETROV.ZKS: итог: 0 из 6, не зачтено, оценка 2\n",
                           "SIDOROV.ZKS: итог: 0 из 6, не зачтено, оценка 2\n",
                           "SMIRNOV.ZKS: итог: 6 из 6, зачтено, оценка 5\n",
                           "Случай русская буква: зачтён 2 из 6\n",
                           "Зачтено программ: 2 из 6\n"
                           "совпадают: IVANOV.ZKS, SMIRNOV.ZKS\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << report;
  // An xlsx workbook is a ZIP archive, and these begin with the letters PK.
  EXPECT_EQ(test::contentOf(folder + "/class.xlsx").substr(0, 2), "PK");

  auto [check, checkStatus] = shellOutput(folder, commands[1]);
  EXPECT_EQ(checkStatus, 0) << check;
  EXPECT_NE(check.find("Примеры: зачтено 2 из 2.\n"), std::string::npos) << check;
  // The check command must fail PETROV without naming a case that is not marked as a sample, so a
  // pupil does not learn of it.
  auto [petrov, petrovStatus] = shellOutput(folder, "tivelka check task.toml PETROV.ZKS");
  EXPECT_EQ(petrovStatus, 1) << petrov;
  EXPECT_EQ(petrov.find("русская буква"), std::string::npos) << petrov;
}

}  // namespace
}  // namespace tivelka
