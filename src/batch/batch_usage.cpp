/*
 * Builds the help texts from constant paragraphs and prints them. usageText picks the paragraphs
 * of a topic and joins them in order, and printUsage sends the result to standard output and turns
 * the outcome into an exit status. The whole text and the texts of single commands use the same
 * paragraphs, so an edit to one shows in both. Only the paragraph of grade takes its numbers from
 * constants of the program; the other paragraphs are fixed text and have to be edited together
 * with the options, defaults and statuses they describe.
 */
#include "batch/batch_usage.h"

#include <string>
#include <string_view>

#include "batch/batch_output.h"
#include "batch/batch_run_request.h"
#include "batch/grade_task.h"
#include "batch/toml_depth.h"

namespace tivelka {
namespace {

// Each paragraph ends with its own line break, and usageText adds a bare "\n" where a blank line
// is wanted. The two lists of exit statuses further down that lack a final break are the
// exception.
constexpr std::string_view kTitle = "Использование:\n";

// Belongs to the whole text only, as the full-screen system has no topic of its own.
constexpr std::string_view kScreenUsage =
    "  tivelka                      полноэкранная система\n"
    "  tivelka ФАЙЛ.ZKS | ФАЙЛ.ZKB   она же с исходным текстом или образом памяти\n"
    "      (файл в директории запуска; нет ФАЙЛА.ZKS - новый текст с этим именем)\n";

// The lines are wrapped by hand. The compiler glues the neighbouring literals together with
// nothing between them, so each line needs its own \n.
constexpr std::string_view kAssembleUsage =
    "  tivelka asm ИСХОДНЫЙ [-o ОБРАЗ] [--listing] [--utf8 | --cp866]\n"
    "      транслирует исходный текст в образ памяти (по умолчанию ИСХОДНЫЙ\n"
    "      с расширением .ZKB, или .zkb, если расширение ИСХОДНОГО записано\n"
    "      строчными буквами); ошибка: ИСХОДНЫЙ:СТРОКА:СТОЛБЕЦ: СООБЩЕНИЕ\n"
    "      --listing: по строке на ячейку, \"АА: СЛОВО  СТРОКА ИСХОДНОГО\",\n"
    "      ячейка 0 первой (со строкой ENT); при ошибке - до места ошибки.\n";

// The options here mirror kRunOptions. The default of --max-steps is typed in as 10000000 and has
// to change together with kDefaultStepLimit, which gradeUsage prints from the constant.
constexpr std::string_view kRunUsage =
    "  tivelka run ФАЙЛ [--input ТЕКСТ] [--max-steps N] [--trace] [--break АА]...\n"
    "                   [--set АА=ЧИСЛО]... [--dump] [--utf8 | --cp866]\n"
    "      исполняет образ памяти (файл *.ZKB) или исходный текст с начала на\n"
    "      новой машине; IPRT, RPRT, HPRT и BPRT печатают по строке табло.\n"
    "      IN берёт очередной знак ТЕКСТА (без --input - стандартного ввода),\n"
    "      конец строки - Enter (13); знак ТЕКСТА не из CP866 - ошибка.\n"
    "      --max-steps: не больше N команд (по умолчанию 10000000).\n"
    "      --trace: перед каждой командой \"# АА: СЛОВО  КОМАНДА  A=... AR=...\"\n"
    "      (для исходного текста - и \"  ; СТРОКА ИСХОДНОГО\"); строки табло не\n"
    "      начинаются с #, так что grep -v '^#' оставляет только их.\n"
    "      --break АА: остановка перед командой в ячейке АА (две шестнадцатеричные\n"
    "      цифры; ключ можно повторять) с выводом регистров и памяти.\n"
    "      --set АА=ЧИСЛО: до запуска записывает ЧИСЛО в ячейку АА; ЧИСЛО - как в\n"
    "      DW: 5, -5, D-3, H7FF, B101, R2E-1 (ключ можно повторять).\n"
    "      --dump: после вывода регистры и память.\n";

// Speaks only of an image, which is why the topic of this command goes without the paragraph on
// source encodings.
constexpr std::string_view kDisassembleUsage =
    "  tivelka disasm ОБРАЗ [-o ИСХОДНЫЙ]\n"
    "      листинг образа памяти; с -o - в файл исходного текста (CP866)\n";

// Ends in a colon because gradeUsage continues the sentence with the keys of the task file; it is
// not printed without that continuation.
constexpr std::string_view kGradeUsage =
    "  tivelka grade ЗАДАНИЕ.toml ПРОГРАММА|ДИРЕКТОРИЯ... [--csv ФАЙЛ] [--xlsx ФАЙЛ]\n"
    "      исполняет каждую программу (*.ZKS или *.ZKB; из директории - все такие\n"
    "      файлы в ней, по алфавиту, без поддиректорий; файл, названный дважды, -\n"
    "      один раз) на каждом случае задания и печатает по строке на случай:\n"
    "      \"зачтено\" или \"не зачтено: ПРИЧИНА\" (пример помечен \"(пример)\"),\n"
    "      для негодного файла - одну строку \"не проверена: ПРИЧИНА\", затем итог:\n"
    "      баллы из всех и оценку; в конце - сколько учеников прошли каждый случай,\n"
    "      сколько программ зачтено и какие программы совпадают. --csv: ведомость\n"
    "      CSV для программ (ученик, зачтено, всего, баллы, из, оценка, баллы за\n"
    "      каждый случай); --xlsx: таблица для электронной таблицы (лист ведомости\n"
    "      с названием, датой и шагами случаев, лист причин). ЗАДАНИЕ - файл TOML:\n";

// The usage of grade goes on with the bounds and limits its task reader checks, as
// it checks them.
std::string gradeUsage() {
  // A generic lambda, so that limits of different number types all go through the fitting
  // std::to_string.
  auto number = [](auto value) { return std::to_string(value); };
  // The explicit std::string starts the chain, since a string_view cannot be added to a literal
  // with +. Line breaks sit inside the literals around the numbers, so a limit with more digits
  // makes its line longer without moving the break. The "1 МиБ" near the end is fixed text beside
  // the byte count taken from kTaskByteLimit, and the two must agree.
  return std::string(kGradeUsage) + "      title, statement (условие), max-steps (от 1 до " +
         number(kLargestTaskStepLimit) + ", по умолчанию\n      " + number(kDefaultStepLimit) +
         "), time-limit (секунды процессора на случай, от " + number(kDefaultTimeLimitSeconds) +
         " до " + number(kLargestTimeLimitSeconds) + ",\n      по умолчанию " +
         number(kDefaultTimeLimitSeconds) +
         "), таблица [marks] (ОЦЕНКА = ПРОЦЕНТ от всех баллов) и\n"
         "      случаи [[case]] с ключами name, points (от 1 до " + number(kLargestCasePoints) +
         ", по умолчанию 1),\n"
         "      sample (true - пример, его видит ученик), set (как --set), keys (как\n"
         "      --input), board (строки табло), cells (ячейки после выполнения,\n"
         "      АА=ЧИСЛО) и end (finished, overflow, division-by-zero, input-ran-out).\n"
         "      Коды завершения grade: 0 всё зачтено, 1 не всё, 2 ошибка задания,\n"
         "      ключей или вывода. Задание - не больше 1 МиБ (" + number(kTaskByteLimit) +
         " байт); ключ или\n      заголовок таблицы - не больше " + number(kTomlKeyPartLimit) +
         " частей через точку; массивы и таблицы в\n      фигурных скобках вложены не глубже " +
         number(kTaskNestingLimit) + " уровней.\n";
}

// Gives its own exit statuses, in which 1 and 2 mean something else than in the common list, so
// the topic of check leaves that list out. runCheckCommand tells the same three outcomes apart.
constexpr std::string_view kCheckUsage =
    "  tivelka check ЗАДАНИЕ.toml ПРОГРАММА\n"
    "      проверка ученика: условие задания, затем каждый пример (случай с\n"
    "      sample = true) целиком - ожидаемые и напечатанные строки табло рядом,\n"
    "      ячейки и конец выполнения - и сколько ещё случаев проверит учитель (их\n"
    "      содержание не показывается). Коды завершения check: 0 все примеры\n"
    "      зачтены, 1 не все (или программа негодна), 2 ошибка задания или ключей.\n";

// Describes six subcommands with two sets of statuses: five share 0 and 1, while submit also has 2
// for a submission that was not accepted. The statuses therefore stand inside the paragraph, and
// usageText adds no common list to this topic. The port, the database name and the other defaults
// are fixed text too.
constexpr std::string_view kClassUsage =
    "  tivelka class serve [--listen АДРЕС:ПОРТ] [--db БАЗА] [--site ПАПКА]\n"
    "                      [--tls-cert ФАЙЛ --tls-key ФАЙЛ]\n"
    "      сервер класса: учитель раздаёт задания и видит ведомость (страницы\n"
    "      /teacher/), ученики сдают программы из браузерной версии. По умолчанию\n"
    "      все адреса, порт 8028, база sqlite:tivelka-class.db в текущей\n"
    "      директории, браузерная версия из пакета tivelka-web, если он есть.\n"
    "      БАЗА: sqlite:ФАЙЛ или postgresql://[ПОЛЬЗОВАТЕЛЬ@][СЕРВЕР][:ПОРТ]/ИМЯ,\n"
    "      недостающее - из PGHOST, PGPORT, PGUSER, PGDATABASE, PGPASSWORD.\n"
    "      Останавливается по Ctrl-C или SIGTERM.\n"
    "  tivelka class add-teacher ИМЯ [--db БАЗА] [--new-password]\n"
    "      учётная запись учителя; пароль (от 10 знаков) дважды - на терминале\n"
    "      или двумя строками стандартного ввода. --new-password: новый пароль\n"
    "      уже заведённому учителю (его сеансы заканчиваются).\n"
    "  tivelka class backup ФАЙЛ [--db sqlite:ФАЙЛ]\n"
    "      целостная копия базы SQLite в ФАЙЛ, в том числе при работающем\n"
    "      сервере (базу PostgreSQL копирует pg_dump).\n"
    "  tivelka class export ФАЙЛ --class НОМЕР [--db БАЗА]\n"
    "      записывает класс в ФАЙЛ для переноса на другой сервер: учеников с\n"
    "      их кодами, задания со всеми версиями, сдачи и оценки. НОМЕР - на\n"
    "      странице класса у учителя (и в её адресе /teacher/classes/НОМЕР).\n"
    "  tivelka class import ФАЙЛ --teacher ИМЯ [--db БАЗА]\n"
    "      добавляет класс из ФАЙЛА учителю ИМЯ: личные коды учеников прежние;\n"
    "      код класса прежний, если он здесь свободен, иначе новый. Класс,\n"
    "      который уже перенесён сюда, второй раз не добавляется.\n"
    "      Коды завершения serve, add-teacher, backup, export и import: 0\n"
    "      удалось, 1 ошибка.\n"
    "  tivelka class submit АДРЕС ЗАДАНИЕ ПРОГРАММА\n"
    "      сдаёт программу (*.ZKS или *.ZKB) на сервер класса по АДРЕСУ\n"
    "      (http://СЕРВЕР:8028); ЗАДАНИЕ - номер или название задания. Код класса\n"
    "      и личный код - из TIVELKA_CLASS_CODE и TIVELKA_PERSONAL_CODE или с\n"
    "      терминала. Печатает баллы, оценку и итоги примеров. Коды завершения:\n"
    "      0 все случаи зачтены, 1 не все, 2 сдача не принята или ошибка.\n";

// The commands named in the last line are those with a topic of their own; a new UsageTopic for a
// command needs its name added here.
constexpr std::string_view kOtherUsage =
    "  tivelka --keys               показывает, чем приходит каждая клавиша\n"
    "  tivelka --colours            показывает все 256 атрибутов цвета\n"
    "  tivelka --help | --version\n"
    "  tivelka КОМАНДА --help       справка об одной команде:\n"
    "                               asm, run, disasm, grade, check, class\n";

// Goes with every topic except disassemble.
constexpr std::string_view kSourceReading =
    "Исходный текст читается в UTF-8, если он начинается меткой порядка байтов\n"
    "или если он - верная запись UTF-8 хотя бы с одним знаком не из ASCII и все\n"
    "его знаки есть в кодовой странице 866; иначе - в CP866, как его хранит\n"
    "редактор. Ключи --utf8 и --cp866 задают кодировку явно. Концы строк CR LF,\n"
    "LF и CR равноправны; строка и столбец ошибки считаются по знакам файла.\n";

// Each doubled backslash prints as a single one, so the reader sees \e, \n, \t and so on. The
// paragraph accompanies grade and check as well as the whole text.
constexpr std::string_view kEscapedNames =
    "Управляющие знаки и байты не из UTF-8 в именах файлов и других текстах извне\n"
    "сообщения, отчёт и ведомость показывают видимо: \\e, \\n, \\t, \\xНН, \\uНННН\n"
    "(обратная косая черта перед такой же или перед буквой обозначения удвоена).\n";

// Concerns only the full-screen system and so appears in the whole text alone.
constexpr std::string_view kEnvironment =
    "Полноэкранной системе переменные окружения задают: TIVELKA_ESC_DELAY_MS\n"
    "(от 0 до 1000, по умолчанию 30) - сколько миллисекунд одиночный Esc ждёт\n"
    "продолжения; TIVELKA_COLOURS (16 или truecolor) - как посылать цвета\n"
    "(по умолчанию truecolor, если COLORTERM=truecolor или 24bit).\n";

// Left without a full stop or line break so that it can be continued: the asm topic closes it with
// ".\n", while the run topic first adds the statuses below.
constexpr std::string_view kExitStatuses = "Коды завершения: 0 успешно, 1 ошибка файла, трансляции или ключей";
// Starts with a comma because it carries on the sentence above. The numbers 2 to 6 are those of
// RunExitStatus in batch_run.h and must follow any change there.
constexpr std::string_view kRunExitStatuses =
    ",\n2 переполнение, 3 деление на ноль, 4 прерывание по --max-steps,\n"
    "5 IN не нашла ввода, 6 остановка по --break";
// A separate sentence, since the common list also names translation errors and disasm translates
// nothing.
constexpr std::string_view kDisassembleExitStatuses =
    "Коды завершения: 0 успешно, 1 ошибка файла или ключей.\n";

// The views may point into temporaries, such as the string gradeUsage returns. These live until
// the end of the full expression holding the call, and the text is copied before that, so the list
// should be written within the call and not kept in a variable.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace

// The switch has no default, which lets a compiler warn about a topic that was added without a
// case. The whole text is built after the switch, so a value without a case would get it too.
std::string usageText(UsageTopic topic) {
  switch (topic) {
    case UsageTopic::assemble:
      return joined({kTitle, kAssembleUsage, "\n", kSourceReading, "\n", kExitStatuses, ".\n"});
    case UsageTopic::run:
      return joined({kTitle, kRunUsage, "\n", kSourceReading, "\n", kExitStatuses, kRunExitStatuses,
                     ".\n"});
    case UsageTopic::disassemble:
      return joined({kTitle, kDisassembleUsage, "\n", kDisassembleExitStatuses});
    case UsageTopic::grade:
      return joined({kTitle, gradeUsage(), "\n", kSourceReading, "\n", kEscapedNames});
    case UsageTopic::check:
      return joined({kTitle, kCheckUsage, "\n", kSourceReading, "\n", kEscapedNames});
    case UsageTopic::classServer:
      return joined({kTitle, kClassUsage, "\n", kSourceReading});
    case UsageTopic::everything: break;
  }
  // The commands come first, then the notes that apply to several of them, then the environment,
  // with the statuses of run closing the text.
  return joined({kTitle, kScreenUsage, kAssembleUsage, kRunUsage, kDisassembleUsage, gradeUsage(),
                 kCheckUsage, kClassUsage, kOtherUsage, "\n", kSourceReading, "\n", kEscapedNames, "\n",
                 kEnvironment, "\n",
                 kExitStatuses, kRunExitStatuses, ".\n"});
}

// A failed write gives 1, so a script can notice help text that did not get out.
int printUsage(UsageTopic topic) { return writeStandardOutput(usageText(topic)) ? 0 : 1; }

}  // namespace tivelka
