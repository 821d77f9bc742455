/*
 * Traces cells of a translation back to their source lines and builds the listing from them. Both
 * rest on the assembler's source offsets, which count from 1 so that 0 can mean no source.
 */
#include "batch/batch_listing.h"

#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

void appendListingLine(std::string& listing, const TranslatedSource& translated, int cell,
                       uint16_t sourceOffset) {
  listing += formatHexByte(static_cast<unsigned>(cell));
  listing += ": ";
  listing += formatHexWord(translated.assembly.memory[cell]);
  std::string line = sourceLineOf(translated.text, sourceOffset);
  if (!line.empty()) {
    listing += "  ";
    listing += line;
  }
  listing += '\n';
}

}  // namespace

std::string sourceLineOf(std::string_view text, uint16_t sourceOffset) {
  if (sourceOffset == 0 || sourceOffset > text.size()) return {};
  std::size_t position = sourceOffset - 1u;
  // For "NOP\r\nADD 5\r\n" and offset 6, the position is 5, the preceding LF is at 4 and the next
  // CR at 10, which leaves "ADD 5".
  std::size_t lineFeed = text.rfind('\n', position);
  std::size_t start = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  std::size_t end = text.find_first_of("\r\x1A", position);
  std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
  // On a line of blanks the search yields npos, and adding 1 wraps to 0, which empties the line.
  line = line.substr(0, line.find_last_not_of(' ') + 1);
  std::string utf8;
  // Splits at TABs so that they are copied as they are instead of passing through the code page
  // conversion.
  while (!line.empty()) {
    std::size_t tab = line.find('\t');
    utf8 += cp866ToUtf8(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    utf8 += '\t';
    line.remove_prefix(tab + 1);
  }
  return utf8;
}

std::string assemblyListing(const TranslatedSource& translated) {
  const AssemblyResult& assembly = translated.assembly;
  if (!assembly.secondPassRan) return {};
  std::string listing;
  appendListingLine(listing, translated, kEntryCell, assembly.entrySourceOffset);
  for (int cell = kFirstCodeAddress; cell < kMemoryCells; ++cell)
    if (assembly.sourceOffset[cell] != 0)
      appendListingLine(listing, translated, cell, assembly.sourceOffset[cell]);
  return listing;
}

}  // namespace tivelka
