/*
 * Gives the text a print instruction puts on the board and explains why an expected line could not
 * come from one. Both directions rest on batchBoardLine: the table of possible lines is made by
 * running it over every 12-bit word.
 */
#include "batch/board_lines.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/cp866.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// boardClear must stay out, as it yields no line and printableLines dereferences each result.
constexpr BoardOperation kPrintOperations[] = {boardInteger, boardReal, boardHex, boardBinary};

// Every line a print instruction can print, sorted: four formats of 4096 words.
const std::vector<std::string>& printableLines() {
  // Built once, at the first call, from 4 × 4096 = 16384 lines; the binary search below needs them
  // sorted.
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> all;
    for (BoardOperation operation : kPrintOperations)
      for (unsigned word = 0; word < 4096; ++word)
        all.push_back(*batchBoardLine(operation, static_cast<uint16_t>(word)));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return lines;
}

}  // namespace

std::optional<std::string> batchBoardLine(BoardOperation operation, uint16_t accumulator) {
  switch (operation) {
    case boardInteger: return formatInteger(accumulator);
    case boardReal: return formatReal(accumulator);
    case boardHex: return formatHexWord(accumulator);
    case boardBinary: return formatBinary(accumulator);
    case boardClear: break;
  }
  return std::nullopt;
}

std::optional<std::string> unprintableBoardLine(std::string_view line) {
  const std::vector<std::string>& lines = printableLines();
  if (std::binary_search(lines.begin(), lines.end(), line)) return std::nullopt;
  std::string cp866;
  if (!utf8ToCp866(line, cp866)) return "в строке табло знак не из кодовой страницы 866";
  // Counted after conversion, one byte a character: seven Cyrillic letters are 14 bytes in UTF-8
  // but 7 here.
  if (cp866.size() > kLongestBoardLine)
    return "строка табло длиннее " + std::to_string(kLongestBoardLine) + " знаков (ширины табло)";
  return "такой строки не печатает ни IPRT, ни RPRT, ни HPRT, ни BPRT";
}

std::optional<std::string> unprintableBoardInteger(int64_t value) {
  // Both ends are included, so -2047 passes and -2048 is refused.
  if (value >= -2047 && value <= 2047) return std::nullopt;
  return "IPRT печатает целые числа от -2047 до 2047";
}

}  // namespace tivelka
