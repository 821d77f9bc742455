/*
 * Finds the line of each cell by searching its source position among the text's carriage returns,
 * then turns that map round so that a line knows its lowest cell.
 */
#include "translate/line_cells.h"

#include <algorithm>

#include "base/source_text.h"

namespace tivelka {
namespace {

// For each cell, the line its source lies on; -1 for a cell without source.
std::array<int32_t, kMemoryCells> linesOfCells(std::string_view text,
                                               const SourceOffsets& offsets) {
  std::vector<size_t> breaks;
  for (size_t p = 0; p < text.size(); ++p)
    if (text[p] == kCarriageReturn) breaks.push_back(p);
  std::array<int32_t, kMemoryCells> lines{};
  for (int cell = 0; cell < kMemoryCells; ++cell) {
    if (offsets[cell] == 0) {
      lines[cell] = -1;
      continue;
    }
    const size_t position = offsets[cell] - 1u;
    lines[cell] = int32_t(std::lower_bound(breaks.begin(), breaks.end(), position) - breaks.begin());
  }
  return lines;
}

}  // namespace

std::vector<std::optional<uint8_t>> firstCellOfEveryLine(std::string_view text,
                                                         const SourceOffsets& offsets) {
  const size_t lineCount = 1 + size_t(std::count(text.begin(), text.end(), kCarriageReturn));
  std::vector<std::optional<uint8_t>> cells(lineCount);
  const std::array<int32_t, kMemoryCells> cellLines = linesOfCells(text, offsets);
  // Runs downwards so that lower cells overwrite higher ones: cells 3 and 4 on one line leave 3.
  for (int cell = kMemoryCells - 1; cell >= 0; --cell)
    if (cellLines[cell] >= 0 && size_t(cellLines[cell]) < lineCount)
      cells[size_t(cellLines[cell])] = static_cast<uint8_t>(cell);
  return cells;
}

}  // namespace tivelka
