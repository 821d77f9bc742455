#pragma once
// Breakpoints on lines of the source text. Each is held as an anchor: the position of
// a byte of its line (at first the line's first byte). Bytes inserted at or before the
// anchor push it on, so a line break typed at the start of a marked line takes the
// mark down with the line's text; the mark goes when its line goes, that is when a
// removal takes the line from the anchor to its end and a line break before or after
// that part. A removal that leaves part of the line leaves the mark on what is left.

#include <cstdint>
#include <vector>

namespace tivelka {

struct SourceEditor;

// The marked lines, ascending, each once.
std::vector<int32_t> markedLines(const SourceEditor& ed);
bool isLineMarked(const SourceEditor& ed, int32_t line);
// Sets or clears the breakpoint on `line`.
void toggleLineBreakpoint(SourceEditor& ed, int32_t line);

// Called by the text's two primitive changes, before the bytes move.
void moveAnchorsForInsertion(SourceEditor& ed, int32_t position, int32_t count);
void moveAnchorsForRemoval(SourceEditor& ed, int32_t position, int32_t count);

}  // namespace tivelka
