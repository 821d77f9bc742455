/*
 * Edits a text held in place in one fixed buffer: it starts at TEXT_ADR, takes SIZE bytes
 * including its terminator, and breaks its lines with CR LF. The keystroke functions fill the line
 * with blanks up to the cursor where needed, then change the text through insertGap and
 * removeBytes, which shift the tail, the anchors and SIZE together. Those two leave the cached
 * CUR_STR_LENGTH and MAX_STR alone, so their callers must bring these up to date. invariantFault
 * spells out how the cached fields have to agree once an edit is finished.
 */
#include <algorithm>
#include <cstring>

#include "editor/source_editor.h"
#include "editor/line_breakpoints.h"

namespace tivelka {

namespace {

// The position of the first terminator at or after `from`; the buffer's last byte
// when there is none (a text is never allowed to lack one).
int32_t terminatorFrom(const SourceEditor& ed, int32_t from) {
  const char* start = ed.TEXT_BUF.data() + from;
  const void* found = std::memchr(start, kEndOfText, size_t(kTextBufferBytes - from));
  return found ? int32_t(static_cast<const char*>(found) - ed.TEXT_BUF.data())
               : kTextBufferBytes - 1;
}

int32_t countCarriageReturns(const SourceEditor& ed, int32_t from, int32_t to) {
  return int32_t(std::count(ed.TEXT_BUF.begin() + from, ed.TEXT_BUF.begin() + to, kCarriageReturn));
}

// The start of the line after the break at `cr`, never past the terminator.
int32_t afterLineBreak(const SourceEditor& ed, int32_t cr) {
  return ed.TEXT_BUF[cr + 1] == kEndOfText ? cr + 1 : cr + 2;
}

// A mark inside the removed range falls back to its start. Removing 4 bytes at 10 takes a mark at
// 20 to 16 and one at 12 to 10; a mark at 10 or before stays.
void moveMarkForRemoval(int32_t& mark, int32_t position, int32_t count) {
  if (mark >= position + count) {
    mark -= count;
  } else if (mark > position) {
    mark = position;
  }
}

int32_t countTrailingBlanks(const SourceEditor& ed) {
  // Bounded by the line's length, so a line of nothing but blanks stops at its own start.
  int32_t k = 0;
  while (k < ed.CUR_STR_LENGTH && ed.TEXT_BUF[ed.lineEnd() - 1 - k] == kBlank) ++k;
  return k;
}

}  // namespace

int32_t lineBreakFrom(const SourceEditor& ed, int32_t from) {
  int32_t p = from;
  while (p < kTextBufferBytes - 1 && ed.TEXT_BUF[p] != kCarriageReturn &&
         ed.TEXT_BUF[p] != kEndOfText)
    ++p;
  return p;
}

// SIZE already counts the terminator, so a text may fill the buffer exactly. The sum is taken in
// 64 bits so that a large `extra` cannot overflow.
bool fitsInBuffer(const SourceEditor& ed, int32_t extra) {
  return int64_t(ed.SIZE) + extra <= kTextBufferBytes;
}

// True when the gap was made or `count` is zero; a negative count or a full buffer gives false and
// changes nothing.
bool insertGap(SourceEditor& ed, int32_t position, int32_t count, char fill) {
  if (count <= 0 || !fitsInBuffer(ed, count)) return count == 0;
  moveAnchorsForInsertion(ed, position, count);
  char* at = ed.TEXT_BUF.data() + position;
  // Needs the old SIZE: the bytes from `position` through the terminator move up. The ranges can
  // overlap, hence memmove.
  std::memmove(at + count, at, size_t(ed.TEXT_ADR + ed.SIZE - position));
  std::memset(at, fill, size_t(count));
  ed.SIZE += count;
  return true;
}

void removeBytes(SourceEditor& ed, int32_t position, int32_t count, bool moveMarks) {
  if (count <= 0) return;
  moveAnchorsForRemoval(ed, position, count);
  char* at = ed.TEXT_BUF.data() + position;
  std::memmove(at, at + count, size_t(ed.TEXT_ADR + ed.SIZE - position - count));
  ed.SIZE -= count;
  if (!moveMarks) return;
  moveMarkForRemoval(ed.MARK_BEG, position, count);
  moveMarkForRemoval(ed.MARK_END, position, count);
  // The size change is accounted for here, not by the edit frame's delta rule.
  ed.block.EDIT_SIZE -= count;
}

void recountText(SourceEditor& ed) {
  const int32_t end = terminatorFrom(ed, ed.TEXT_ADR);
  // Changes the buffer only when the search found no terminator and fell back to the last byte.
  ed.TEXT_BUF[end] = kEndOfText;
  ed.SIZE = end - ed.TEXT_ADR + 1;
  ed.MAX_STR = countCarriageReturns(ed, ed.TEXT_ADR, end) + 1;
}

void measureLine(SourceEditor& ed) { ed.CUR_STR_LENGTH = lineBreakFrom(ed, ed.CUR_STR_OFF) - ed.CUR_STR_OFF; }

// Zero-based: the number of CRs before `position`. A position on a CR still belongs to the line it
// ends.
int32_t lineOfOffset(const SourceEditor& ed, int32_t position) {
  return countCarriageReturns(ed, ed.TEXT_ADR, std::clamp(position, ed.TEXT_ADR, kTextBufferBytes));
}

int32_t offsetOfLine(const SourceEditor& ed, int32_t line) {
  // A line past the end gives the last line's start; a negative one skips the loop and gives the
  // start of the text.
  line = std::min(line, ed.MAX_STR - 1);
  const int32_t end = terminatorFrom(ed, ed.TEXT_ADR);
  int32_t start = ed.TEXT_ADR;
  for (int32_t n = 0; n < line; ++n) {
    const void* cr = std::memchr(ed.TEXT_BUF.data() + start, kCarriageReturn, size_t(end - start));
    if (!cr) break;
    start = afterLineBreak(ed, int32_t(static_cast<const char*>(cr) - ed.TEXT_BUF.data()));
  }
  return start;
}

int32_t trimLine(SourceEditor& ed) {
  // The blanks are counted back from the line's end, so the length must be fresh first.
  measureLine(ed);
  const int32_t k = countTrailingBlanks(ed);
  if (k > 0) {
    removeBytes(ed, ed.lineEnd() - k, k, true);
    ed.CUR_STR_LENGTH -= k;
  }
  ed.CUR_OFF = std::min(ed.CUR_OFF, ed.lineEnd());
  return k;
}

// CUR_OFF stops at the line's end while the column may lie beyond it. With a line of 5 characters
// and the cursor in column 8, 3 blanks are needed.
int32_t padNeeded(const SourceEditor& ed) {
  return std::max(0, ed.CUR_STR_OFF + ed.column() - ed.CUR_OFF);
}

void padToCursor(SourceEditor& ed) {
  ed.CHANGED = kChangedAll;
  const int32_t pad = padNeeded(ed);
  if (pad > 0 && insertGap(ed, ed.CUR_OFF, pad, kBlank)) {
    ed.CUR_STR_LENGTH += pad;
    ed.CUR_OFF += pad;
  }
}

void typeChar(SourceEditor& ed, char c) {
  padToCursor(ed);
  const char at = ed.TEXT_BUF[ed.CUR_OFF];
  // Overwriting a CR or the terminator would destroy the line break or the end of the text, so
  // there the character is inserted even in overwrite mode.
  if (!ed.INS_MODE && at != kCarriageReturn && at != kEndOfText) {
    ed.TEXT_BUF[ed.CUR_OFF] = c;
  } else if (insertGap(ed, ed.CUR_OFF, 1, c)) {
    ed.CUR_STR_LENGTH += 1;
  }
}

void deleteChar(SourceEditor& ed) {
  ed.CHANGED = kChangedAll;
  // Tested before padding, so deleting at the end of the text adds no blanks.
  if (ed.TEXT_BUF[ed.CUR_OFF] == kEndOfText) return;
  padToCursor(ed);
  if (ed.TEXT_BUF[ed.CUR_OFF] == kCarriageReturn) {
    // Takes CR and LF together, joining the next line to this one; a CR right before the
    // terminator goes alone, so that the terminator survives. CUR_STR_LENGTH is not adjusted for
    // the removal here; measureLine does that.
    removeBytes(ed, ed.CUR_OFF, ed.TEXT_BUF[ed.CUR_OFF + 1] == kEndOfText ? 1 : 2, false);
    ed.MAX_STR -= 1;
  } else {
    removeBytes(ed, ed.CUR_OFF, 1, false);
  }
}

void backspaceChar(SourceEditor& ed) {
  ed.CHANGED = kChangedAll;
  // Beyond the line's end there is no character before the cursor to remove.
  if (ed.CUR_STR_LENGTH < ed.column()) return;
  if (ed.CUR_OFF == ed.CUR_STR_OFF) return;  // never joins a line to the one above
  removeBytes(ed, ed.CUR_OFF - 1, 1, false);
  ed.CUR_STR_LENGTH -= 1;
  ed.CUR_OFF -= 1;
}

void clearLineText(SourceEditor& ed) {
  ed.HOR_OFF = 0;
  ed.CURS_X = 0;
  ed.CUR_OFF = ed.CUR_STR_OFF;
  removeBytes(ed, ed.CUR_STR_OFF, ed.CUR_STR_LENGTH, true);
  // Zeroed only after the removal, which takes it as its count. The line break stays, so MAX_STR
  // holds.
  ed.CUR_STR_LENGTH = 0;
}

void ensureTerminator(SourceEditor& ed) {
  if (ed.SIZE <= 0) {
    ed.TEXT_BUF[ed.TEXT_ADR] = kEndOfText;
    ed.SIZE = 1;
  }
  ed.SIZE = std::min(ed.SIZE, kTextBufferBytes);
  if (ed.TEXT_BUF[ed.TEXT_ADR + ed.SIZE - 1] == kEndOfText) return;
  if (ed.SIZE == kTextBufferBytes) {
    ed.TEXT_BUF[ed.TEXT_ADR + ed.SIZE - 1] = kEndOfText;  // the last byte gives way
  } else {
    ed.TEXT_BUF[ed.TEXT_ADR + ed.SIZE] = kEndOfText;
    ed.SIZE += 1;
  }
}

void clearText(SourceEditor& ed) {
  ed.TEXT_BUF[ed.TEXT_ADR] = kEndOfText;
  ed.SIZE = 1;
  ed.MAX_STR = 1;
  ed.CUR_STR = 0;
  ed.UP_STR = 0;
  ed.CUR_OFF = ed.CUR_STR_OFF = ed.UP_STR_OFF = ed.MARK_BEG = ed.MARK_END = ed.TEXT_ADR;
  ed.CUR_STR_LENGTH = 0;
  ed.CHANGED = 0;
  ed.CURS_X = ed.CURS_Y = ed.HOR_OFF = 0;
  ed.INS_MODE = true;
  ed.FILE_NAME = std::string(kDefaultSourceName);
  dropLineBreakpoints(ed);
}

void keepBlockInText(SourceEditor& ed) {
  const int32_t last = ed.TEXT_ADR + ed.SIZE - 1;
  for (int32_t* mark : {&ed.MARK_BEG, &ed.MARK_END}) {
    *mark = std::clamp(*mark, ed.TEXT_ADR, last);
    // Steps back from the LF to its CR, so a block edge never splits a line break.
    if (ed.onLineFeed(*mark)) *mark -= 1;
  }
  // Reversed marks are not swapped: the block becomes empty at MARK_BEG.
  if (ed.MARK_BEG > ed.MARK_END) ed.MARK_END = ed.MARK_BEG;
}

// Answers the first broken rule, or an empty text when all hold. The order matters: SIZE is
// checked before it is used to find the end, and MAX_STR before offsetOfLine relies on it.
std::string invariantFault(const SourceEditor& ed) {
  if (ed.SIZE < 1 || ed.SIZE > kTextBufferBytes) return "SIZE outside the buffer";
  const int32_t end = ed.TEXT_ADR + ed.SIZE - 1;
  if (terminatorFrom(ed, ed.TEXT_ADR) != end) return "the first 0x1A is not at SIZE - 1";
  if (ed.MAX_STR != countCarriageReturns(ed, ed.TEXT_ADR, end) + 1) return "MAX_STR miscounted";
  if (ed.CUR_STR < 0 || ed.CUR_STR >= ed.MAX_STR) return "CUR_STR outside the text";
  if (ed.CUR_STR_OFF != offsetOfLine(ed, ed.CUR_STR)) return "CUR_STR_OFF is not its line's start";
  if (ed.CUR_STR_LENGTH != lineBreakFrom(ed, ed.CUR_STR_OFF) - ed.CUR_STR_OFF)
    return "CUR_STR_LENGTH is not its line's length";
  if (ed.HOR_OFF < 0 || ed.CURS_X < 0 || ed.CURS_X > ed.WIN_W - 1) return "CURS_X outside the window";
  if (ed.column() > kMaxColumn) return "column past its limit";
  if (ed.CUR_OFF != ed.CUR_STR_OFF + std::min(ed.column(), ed.CUR_STR_LENGTH))
    return "CUR_OFF breaks the column rule";
  if (ed.UP_STR < 0 || ed.CUR_STR < ed.UP_STR || ed.CUR_STR > ed.UP_STR + ed.WIN_H - 1)
    return "the cursor's line is not in view";
  if (ed.CURS_Y != ed.CUR_STR - ed.UP_STR) return "CURS_Y is not CUR_STR - UP_STR";
  if (ed.UP_STR_OFF != offsetOfLine(ed, ed.UP_STR)) return "UP_STR_OFF is not its line's start";
  if (ed.MARK_BEG < ed.TEXT_ADR || ed.MARK_BEG > ed.MARK_END || ed.MARK_END > end)
    return "the block runs outside the text";
  if (ed.onLineFeed(ed.MARK_BEG) || ed.onLineFeed(ed.MARK_END)) return "a block mark on an LF";
  return "";
}

}  // namespace tivelka
