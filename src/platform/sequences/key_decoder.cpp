/*
 * Turns the bytes a terminal sends into keys as a PC keyboard reports them: a character, a scan
 * code and the Shift state. `feed` passes each byte to the handler of the current state, and the
 * state outlives the call, so a sequence may arrive in pieces. A lone Esc differs from the start
 * of a sequence only by the silence after it, so the caller has to watch `deadline` and call
 * `feed` or `expire` once it has passed. Pasted text runs through the same states, with `inPaste_`
 * telling the shared UTF-8 steps to mark its keys as pasted.
 */
#include "platform/sequences/key_decoder.h"

#include <algorithm>
#include <array>

#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr uint8_t kEscByte = 0x1B;

constexpr Key pastedKey(Key key) {
  key.pasted = true;
  return key;
}

// What a key reports with each modifier held, as the PC keyboard services give it.
struct KeySpelling {
  uint8_t character;
  uint8_t scanCode;
  // `emitNamed` only passes this on in the key; nothing is filtered by it here.
  bool enhancedOnly = false;
};
struct NamedKeyRow {
  KeySpelling plain, shifted, ctrl, alt;
};

// The values index `kNamedKeys`, and F1 to F10 must stay consecutive, because code adds an offset
// to `keyF1`. The count has to come last, as it sizes the table.
enum NamedKey : int {
  keyF1, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
  keyUp, keyDown, keyLeft, keyRight, keyHome, keyEnd, keyPgUp, keyPgDn, keyIns, keyDel,
  keyTab, keyEnter, keyBackspace, keyEsc, kNamedKeyCount
};

constexpr std::array<NamedKeyRow, kNamedKeyCount> makeNamedKeys() {
  std::array<NamedKeyRow, kNamedKeyCount> rows{};
  // Each of the four groups of codes runs on without a gap, so F3 (f = 2) is two above F1 in every
  // column. F11 and F12 lie outside these runs and are spelled out below.
  for (int f = 0; f < 10; ++f)
    rows[keyF1 + f] = {{0, uint8_t(scan::kF1 + f)},
                       {0, uint8_t(scan::kShiftF1 + f)},
                       {0, uint8_t(scan::kCtrlF1 + f)},
                       {0, uint8_t(scan::kAltF1 + f)}};
  rows[keyF11] = {{0, 0x85, true}, {0, 0x87, true}, {0, 0x89, true}, {0, 0x8B, true}};
  rows[keyF12] = {{0, 0x86, true}, {0, 0x88, true}, {0, 0x8A, true}, {0, 0x8C, true}};
  // The arrows and the editing keys have the same code with Shift as without; only the Shift flag
  // set by `emitNamed` tells them apart.
  rows[keyUp] = {{0, scan::kUp}, {0, scan::kUp}, {0, 0x8D, true}, {0, 0x98, true}};
  rows[keyDown] = {{0, scan::kDown}, {0, scan::kDown}, {0, 0x91, true}, {0, 0xA0, true}};
  rows[keyLeft] = {{0, scan::kLeft}, {0, scan::kLeft}, {0, 0x73}, {0, 0x9B, true}};
  rows[keyRight] = {{0, scan::kRight}, {0, scan::kRight}, {0, 0x74}, {0, 0x9D, true}};
  rows[keyHome] = {{0, scan::kHome}, {0, scan::kHome}, {0, 0x77}, {0, 0x97, true}};
  rows[keyEnd] = {{0, scan::kEnd}, {0, scan::kEnd}, {0, 0x75}, {0, 0x9F, true}};
  rows[keyPgUp] = {{0, scan::kPgUp}, {0, scan::kPgUp}, {0, scan::kCtrlPgUp}, {0, 0x99, true}};
  rows[keyPgDn] = {{0, scan::kPgDn}, {0, scan::kPgDn}, {0, scan::kCtrlPgDn}, {0, 0xA1, true}};
  rows[keyIns] = {{0, scan::kIns}, {0, scan::kIns}, {0, scan::kCtrlIns, true}, {0, 0xA2, true}};
  rows[keyDel] = {{0, scan::kDel}, {0, scan::kDel}, {0, scan::kCtrlDel, true}, {0, 0xA3, true}};
  // Shift+Tab loses its character and keeps only the scan code, unlike Shift+Enter, which still
  // gives 0x0D.
  rows[keyTab] = {{0x09, scan::kTab}, {0, scan::kTab}, {0, 0x94, true}, {0, 0xA5, true}};
  rows[keyEnter] = {
      {0x0D, scan::kEnter}, {0x0D, scan::kEnter}, {0x0A, scan::kEnter}, {0, scan::kEnter, true}};
  rows[keyBackspace] = {{0x08, scan::kBackspace},
                        {0x08, scan::kBackspace},
                        {0x7F, scan::kBackspace},
                        {0, scan::kBackspace}};
  rows[keyEsc] = {{0x1B, scan::kEsc},
                  {0x1B, scan::kEsc},
                  {0x1B, scan::kEsc},
                  {0, scan::kEsc, true}};
  return rows;
}
constexpr std::array<NamedKeyRow, kNamedKeyCount> kNamedKeys = makeNamedKeys();

// CSI n ~ spellings. 25 to 34 are the Linux console's shifted F1 to F8.
struct TildeKey {
  int number;
  int key;
  // Joined to the sequence's own modifiers, so CSI 25 ~ is Shift+F1 although it has no modifier
  // parameter.
  uint8_t impliedModifiers = 0;
};
// Home and End have two numbers each, as terminals differ. A number not listed, such as 16 or 22,
// gives no key.
constexpr TildeKey kTildeKeys[] = {
    {1, keyHome},   {2, keyIns},    {3, keyDel},    {4, keyEnd},    {5, keyPgUp},
    {6, keyPgDn},   {7, keyHome},   {8, keyEnd},    {11, keyF1},    {12, keyF2},
    {13, keyF3},    {14, keyF4},    {15, keyF5},    {17, keyF6},    {18, keyF7},
    {19, keyF8},    {20, keyF9},    {21, keyF10},   {23, keyF11},   {24, keyF12},
    {25, keyF1, modifier::kShift}, {26, keyF2, modifier::kShift},
    {28, keyF3, modifier::kShift}, {29, keyF4, modifier::kShift},
    {31, keyF5, modifier::kShift}, {32, keyF6, modifier::kShift},
    {33, keyF7, modifier::kShift}, {34, keyF8, modifier::kShift},
};

// Final bytes of CSI and SS3 sequences that name a key.
struct FinalKey {
  char final;
  int key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', keyUp}, {'B', keyDown}, {'C', keyRight}, {'D', keyLeft}, {'H', keyHome},
    {'F', keyEnd}, {'P', keyF1},  {'Q', keyF2},    {'R', keyF3},   {'S', keyF4},
};

// The scan code of the key that types each ASCII character on the PC keyboard.
constexpr std::array<uint8_t, 128> makeAsciiScanCodes() {
  // One run of neighbouring keys with consecutive scan codes. Both strings must be equally long,
  // since the end of `plain` also ends the walk through `shifted`.
  struct Row {
    const char* plain;
    const char* shifted;
    uint8_t firstScan;
  };
  constexpr Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
  };
  // What stays 0 is typed by no key in the rows; `altKeyFor` relies on that to refuse a character.
  std::array<uint8_t, 128> scans{};
  for (const Row& row : rows)
    for (int i = 0; row.plain[i] != 0; ++i) {
      // 'e' is at index 2 of the row starting at 0x10, so 'e' and 'E' both get 0x12.
      scans[uint8_t(row.plain[i])] = uint8_t(row.firstScan + i);
      scans[uint8_t(row.shifted[i])] = uint8_t(row.firstScan + i);
    }
  scans[' '] = scan::kSpace;
  return scans;
}
constexpr std::array<uint8_t, 128> kAsciiScanCodes = makeAsciiScanCodes();

// The Latin key each Cyrillic letter of the standard Russian layout is on.
constexpr std::array<char, 256> makeCyrillicKeys() {
  constexpr std::string_view lower = "йцукенгшщзхъфывапролджэячсмитьбюё"_cp866;
  constexpr std::string_view upper = "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_cp866;
  constexpr std::string_view latin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
  // One index walks all three strings, which works because a letter takes a single byte in code
  // page 866.
  static_assert(lower.size() == latin.size() && upper.size() == latin.size());
  std::array<char, 256> keys{};
  for (std::size_t i = 0; i < latin.size(); ++i) {
    // Both "й" and "Й" lead to 'q'. Bytes that are not letters of the layout keep 0.
    keys[uint8_t(lower[i])] = latin[i];
    keys[uint8_t(upper[i])] = latin[i];
  }
  return keys;
}
constexpr std::array<char, 256> kCyrillicKeys = makeCyrillicKeys();

// A Cyrillic letter takes two steps: "й" gives 'q', and 'q' gives 0x10. A character on neither
// layout, such as a box-drawing one, gets scan code 0.
uint8_t scanCodeOfTyped(uint8_t cp866) {
  if (cp866 < 0x80) return kAsciiScanCodes[cp866];
  char latin = kCyrillicKeys[cp866];
  return latin != 0 ? kAsciiScanCodes[uint8_t(latin)] : 0;
}

// The parameter is one more than the sum of the modifier bits: 6 gives 5, which in xterm's
// numbering is Shift (1) with Ctrl (4). Both 1 and the 0 of an absent parameter mean no modifier.
uint8_t modifiersFromParameter(int parameter) {
  if (parameter < 2) return 0;
  uint8_t bits = static_cast<uint8_t>((parameter - 1) & 0x0F);
  // The key table has no column for Meta, so it counts as Alt.
  if (bits & modifier::kMeta) bits = static_cast<uint8_t>((bits & ~modifier::kMeta) | modifier::kAlt);
  return bits;
}

// Alt with a key that types `ascii`: the PC reports the key's scan code alone.
std::optional<Key> altKeyFor(char ascii) {
  uint8_t code = uint8_t(ascii) < 0x80 ? kAsciiScanCodes[uint8_t(ascii)] : 0;
  if (code == 0) return std::nullopt;
  // Alt+Space is the exception that keeps its character.
  if (ascii == ' ') return Key{0x20, code};
  bool letter = (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z');
  if (letter) return Key{0, code};
  // The number row has Alt codes of its own in the same order: '3' is two keys after '1', so it
  // gives `kAlt1` + 2. '#' shares that key and gives the same.
  if (code >= scan::kKey1 && code <= scan::kKeyEquals)
    return Key{0, uint8_t(scan::kAlt1 + (code - scan::kKey1))};
  return Key{0, code, false, true};
}

// xterm's eight-bit meta: Alt sets the top bit of a letter, which arrives as
// U+00C1-U+00DA or U+00E1-U+00FA.
std::optional<char> metaLetter(char32_t code) {
  // Taking off the top bit turns U+00E1 (0xE1) into 0x61, 'a'.
  if ((code >= 0xE1 && code <= 0xFA) || (code >= 0xC1 && code <= 0xDA)) return char(code - 0x80);
  return std::nullopt;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, uint64_t now, uint8_t heldModifiers) {
  // Must come before the new bytes: an Esc that has waited too long becomes a key of its own
  // instead of joining them into a sequence.
  expire(now);
  held_ = heldModifiers;
  for (char byte : bytes) {
    lastByteTime_ = now;
    step(static_cast<uint8_t>(byte));
  }
}

// The time is counted from the last byte, so each new byte puts the deadline off. In the ground
// state nothing is pending and there is none.
std::optional<uint64_t> KeyDecoder::deadline() const {
  switch (state_) {
    case State::ground:
      return std::nullopt;
    case State::paste:
    case State::pasteEnd:
      return lastByteTime_ + kPasteIdleMicros;
    case State::utf8:
      // A character cut short inside a paste gets the paste's limit; with the Esc delay, a pause
      // in the middle of a letter would end the paste.
      return lastByteTime_ + (inPaste_ ? kPasteIdleMicros : escDelayMicros_);
    default:
      return lastByteTime_ + escDelayMicros_;
  }
}

void KeyDecoder::expire(uint64_t now) {
  std::optional<uint64_t> due = deadline();
  if (!due || now < *due) return;
  // Only a lone Esc becomes a key when time runs out; an unfinished sequence or character is
  // dropped.
  if (state_ == State::escape) emitNamed(keyEsc, 0);
  state_ = State::ground;
  // Also ends a paste whose end marker did not come, so that later typing is not marked as pasted.
  inPaste_ = false;
}

// Call it only while a key is queued; an empty queue is not checked for.
Key KeyDecoder::takeKey() {
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// Resets the state along with the queue, so that a sequence begun before the call cannot complete
// into a key after it.
void KeyDecoder::clear() {
  keys_.clear();
  state_ = State::ground;
  inPaste_ = false;
  pasteAfterCr_ = false;
}

void KeyDecoder::step(uint8_t byte) {
  switch (state_) {
    case State::ground: onGround(byte); break;
    case State::escape: onEscape(byte); break;
    case State::csi: onCsi(byte); break;
    case State::csiBracket: onCsiBracket(byte); break;
    case State::ss3: onSs3(byte); break;
    case State::utf8: onUtf8(byte); break;
    case State::paste: onPaste(byte); break;
    case State::pasteEnd: onPasteEnd(byte); break;
  }
}

void KeyDecoder::onGround(uint8_t byte) {
  if (byte == kEscByte)
    state_ = State::escape;
  else if (byte >= 0x80)
    startUtf8(byte, false);
  else
    emitByte(byte);
}

void KeyDecoder::onEscape(uint8_t byte) {
  if (byte == '[') {
    startSequence(State::csi);
  } else if (byte == 'O') {
    startSequence(State::ss3);
  } else if (byte == kEscByte) {
    emitNamed(keyEsc, 0);  // the first of two Esc presses; the second waits
  } else if (byte >= 0x80) {
    // Alt with a non-ASCII letter; `finishCodePoint` finds the key it is on.
    startUtf8(byte, true);
  } else if (byte < 0x20 || byte == 0x7F) {
    // The ESC is dropped and the control byte read as if it had come alone.
    state_ = State::ground;
    emitByte(byte);
  } else {
    state_ = State::ground;
    if (std::optional<Key> key = altKeyFor(char(byte))) emit(*key);
  }
}

void KeyDecoder::startSequence(State state) {
  state_ = state;
  // An absent parameter must read as 0, which stands for no modifiers, and not as a leftover from
  // the sequence before.
  std::fill(std::begin(parameters_), std::end(parameters_), 0);
  parameterCount_ = 0;
  sequenceIgnored_ = false;
  sequenceStarted_ = false;
}

void KeyDecoder::collectParameter(uint8_t byte) {
  sequenceStarted_ = true;
  // The first byte opens the first parameter even if it is a separator: ";5" leaves the first at 0
  // and puts 5 in the second.
  if (parameterCount_ == 0) parameterCount_ = 1;
  if (byte >= '0' && byte <= '9') {
    if (parameterCount_ <= kMaxParameters) {
      int& value = parameters_[parameterCount_ - 1];
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min(value * 10 + (byte - '0'), 99999);
    }
  } else if (byte == ';' || byte == ':') {
    // The count stops one past the limit, where the digits of surplus parameters are discarded.
    if (parameterCount_ <= kMaxParameters) ++parameterCount_;
  } else {
    sequenceIgnored_ = true;  // '<', '=', '>', '?': a report, not a key
  }
}

void KeyDecoder::onCsi(uint8_t byte) {
  // Only directly after ESC [ does a second '[' introduce the Linux console's F1 to F5; later it
  // would be a final byte.
  if (byte == '[' && !sequenceStarted_) {
    state_ = State::csiBracket;
  } else if (byte >= 0x30 && byte <= 0x3F) {
    collectParameter(byte);
  } else if (byte >= 0x20 && byte <= 0x2F) {
    // An intermediate byte: the sequence is still read to its end, so that its tail is not typed
    // as text, but gives no key.
    sequenceStarted_ = true;
    sequenceIgnored_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    // Set before `finishCsi`, which may itself change the state to `paste`.
    state_ = State::ground;
    finishCsi(byte);
  } else {
    abandonAndRedo(byte);
  }
}

void KeyDecoder::onCsiBracket(uint8_t byte) {
  if (byte >= 'A' && byte <= 'E') {
    state_ = State::ground;
    // 'C' is two after 'A' and gives F3. This form has no parameters, so only the held modifiers
    // count.
    emitNamed(keyF1 + (byte - 'A'), held_);
  } else if (byte >= 0x20 && byte < 0x7F) {
    state_ = State::ground;  // unknown: swallowed
  } else {
    abandonAndRedo(byte);
  }
}

void KeyDecoder::onSs3(uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    collectParameter(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    finishSs3(byte);
  } else {
    abandonAndRedo(byte);
  }
}

// For a byte that cannot belong to the sequence, such as a control byte: the sequence is dropped
// and the byte read afresh, so an ESC here starts a new one. The state has to change first, or
// `step` would come straight back with the same byte.
void KeyDecoder::abandonAndRedo(uint8_t byte) {
  state_ = restState();
  step(byte);
}

// The sequence's own modifiers, or the held ones when it has none.
uint8_t KeyDecoder::modifiersOf(int parameter) const {
  uint8_t modifiers = modifiersFromParameter(parameter);
  return modifiers != 0 ? modifiers : held_;
}

// A final byte that is not in the table gives no key.
void KeyDecoder::emitFinalKey(uint8_t final, uint8_t modifiers) {
  for (const FinalKey& entry : kFinalKeys)
    if (entry.final == final) emitNamed(entry.key, modifiers);
}

void KeyDecoder::finishCsi(uint8_t final) {
  if (sequenceIgnored_) return;
  // The modifier is the second parameter: CSI 1;5 C has 5, hence 4, Ctrl, and gives Ctrl+Right; in
  // CSI 3;2 ~ the 2 adds Shift to Del.
  uint8_t modifiers = modifiersOf(parameters_[1]);
  if (final == '~') {
    int number = parameters_[0];
    if (number == 200) {
      inPaste_ = true;
      // A CR that ended an earlier paste must not swallow an LF at the start of this one.
      pasteAfterCr_ = false;
      state_ = State::paste;
      return;
    }
    for (const TildeKey& entry : kTildeKeys)
      if (entry.number == number) emitNamed(entry.key, modifiers | entry.impliedModifiers);
  } else if (final == 'Z') {
    // Back-tab: the final byte itself says Shift, so it is added even without a parameter.
    emitNamed(keyTab, modifiers | modifier::kShift);
  } else {
    emitFinalKey(final, modifiers);
  }
}

// SS3 carries a modifier, if any, as its only parameter (ESC O 2 Q).
void KeyDecoder::finishSs3(uint8_t final) {
  uint8_t modifiers = modifiersOf(parameters_[0]);
  // The keypad's Enter in application mode, reported as the ordinary Enter key.
  if (final == 'M')
    emitNamed(keyEnter, modifiers);
  else
    emitFinalKey(final, modifiers);
}

void KeyDecoder::startUtf8(uint8_t lead, bool alt) {
  utf8_[0] = static_cast<char>(lead);
  utf8Length_ = 1;
  utf8Alt_ = alt;
  state_ = State::utf8;
  // A length of 0 means that more bytes are needed. Any other answer to a single byte from 0x80 up
  // means that it cannot start a character, and it is dropped.
  if (decodeUtf8(std::string_view(utf8_, 1)).length != 0) state_ = restState();  // not a lead byte
}

void KeyDecoder::onUtf8(uint8_t byte) {
  utf8_[utf8Length_++] = static_cast<char>(byte);
  Utf8Step decoded = decodeUtf8(std::string_view(utf8_, utf8Length_));
  if (decoded.length == 0) return;  // more to come
  state_ = restState();
  // A genuine U+FFFD takes three bytes, so length 1 marks a broken character.
  if (decoded.code == 0xFFFD && decoded.length == 1) {
    // The lead byte was not followed by continuation bytes: drop it and read the
    // bytes after it afresh.
    char rest[4];
    // Copied out first, because `step` may start a new character and overwrite `utf8_`. After 0xD0
    // 'A' the rest is one byte, and 'A' is typed.
    int restLength = utf8Length_ - 1;
    std::copy(utf8_ + 1, utf8_ + utf8Length_, rest);
    for (int i = 0; i < restLength; ++i) step(static_cast<uint8_t>(rest[i]));
    return;
  }
  finishCodePoint(decoded.code);
}

void KeyDecoder::finishCodePoint(char32_t code) {
  if (inPaste_) {
    // A character between a CR and an LF parts them, so that LF is a line end of its own.
    pasteAfterCr_ = false;
    if (std::optional<uint8_t> byte = cp866FromCodePoint(code))
      emit(pastedKey(Key{*byte, scanCodeOfTyped(*byte)}));
    return;
  }
  std::optional<uint8_t> byte = cp866FromCodePoint(code);
  if (utf8Alt_) {
    // Alt+"й" becomes Alt+Q by way of the Latin letter on the same key. With Alt, a character
    // outside the Russian layout gives nothing.
    char latin = byte ? kCyrillicKeys[*byte] : 0;
    if (latin != 0)
      if (std::optional<Key> key = altKeyFor(latin)) emit(*key);
    return;
  }
  // Reached only outside a paste, where U+00E1 means Alt+A and not text.
  if (std::optional<char> letter = metaLetter(code)) {
    if (std::optional<Key> key = altKeyFor(*letter)) emit(*key);
    return;
  }
  if (byte) emit(Key{*byte, scanCodeOfTyped(*byte), (held_ & modifier::kShift) != 0});
}

void KeyDecoder::onPaste(uint8_t byte) {
  if (byte == kEscByte) {
    state_ = State::pasteEnd;
    // The ESC counts as the first byte of the end marker.
    pasteEndMatched_ = 1;
  } else if (byte >= 0x80) {
    startUtf8(byte, false);
  } else {
    pasteByte(byte);
  }
}

// CR LF gives one Enter, a lone LF also one, and CR LF LF two, as only the LF directly after a CR
// is skipped. Control bytes other than the line ends and Tab give no key.
void KeyDecoder::pasteByte(uint8_t byte) {
  bool afterCr = pasteAfterCr_;
  pasteAfterCr_ = byte == '\r';
  if (byte == '\r' || (byte == '\n' && !afterCr))
    emit(pastedKey(Key{0x0D, scan::kEnter}));
  else if (byte == '\t')
    emit(pastedKey(Key{0x09, scan::kTab}));
  else if (byte >= 0x20 && byte < 0x7F)
    emit(pastedKey(Key{byte, kAsciiScanCodes[byte]}));
}

void KeyDecoder::onPasteEnd(uint8_t byte) {
  static constexpr std::string_view kPasteEnd = "\x1b[201~";
  // `pasteEndMatched_` counts the bytes matched so far and so is also the index of the next one
  // expected.
  if (byte == static_cast<uint8_t>(kPasteEnd[pasteEndMatched_])) {
    if (++pasteEndMatched_ == static_cast<int>(kPasteEnd.size())) {
      inPaste_ = false;
      state_ = State::ground;
    }
    return;
  }
  // Not the end marker: the ESC byte is dropped, what followed it is text.
  state_ = State::paste;
  // After ESC [ 2 x the count is 3, so "[2" is typed here and 'x' goes through `step`. With the
  // state back at `paste`, an ESC in that place can begin a new match.
  for (int i = 1; i < pasteEndMatched_; ++i) pasteByte(static_cast<uint8_t>(kPasteEnd[i]));
  step(byte);
}

void KeyDecoder::emitByte(uint8_t byte) {
  bool shift = (held_ & modifier::kShift) != 0;
  switch (byte) {
    case '\r':
    case '\n':
      // Ctrl+M and Ctrl+J send these same bytes, so they come out as Enter too; with Ctrl known to
      // be held, the key's character is 0x0A.
      emitNamed(keyEnter, held_);
      return;
    case '\t':
      emitNamed(keyTab, held_);
      return;
    // Terminals differ in which of the two their Backspace key sends.
    case 0x08:
    case 0x7F:
      emitNamed(keyBackspace, held_);
      return;
    case 0x00:
      emit(Key{0, 0x03, shift});  // Ctrl-2 (Ctrl-Space, Ctrl-@)
      return;
    case 0x1C:
      emit(Key{byte, 0x2B, shift});  // Ctrl-\ .
      return;
    case 0x1D:
      emit(Key{byte, 0x1B, shift});  // Ctrl-]
      return;
    case 0x1E:
      emit(Key{byte, 0x07, shift});  // Ctrl-^
      return;
    case 0x1F:
      emit(Key{byte, 0x0C, shift});  // Ctrl-_
      return;
    default:
      break;
  }
  // Ctrl+C is 3, and 'a' + 2 is 'c', scan code 0x2E. ESC, 0x1B, would fall outside the letters,
  // but the callers take it out beforehand.
  if (byte < 0x20)  // Ctrl-A to Ctrl-Z: the letter's key
    emit(Key{byte, kAsciiScanCodes[uint8_t('a' + byte - 1)], shift});
  else
    emit(Key{byte, kAsciiScanCodes[byte], shift});
}

void KeyDecoder::emitNamed(int namedKey, uint8_t modifiers) {
  const NamedKeyRow& row = kNamedKeys[namedKey];
  // One column is chosen, Alt before Ctrl before Shift. Ctrl+Shift+Left takes the Ctrl code 0x73,
  // and the Shift flag below still records the Shift.
  const KeySpelling& spelling = (modifiers & modifier::kAlt)    ? row.alt
                                : (modifiers & modifier::kCtrl)  ? row.ctrl
                                : (modifiers & modifier::kShift) ? row.shifted
                                                                 : row.plain;
  emit(Key{spelling.character, spelling.scanCode, (modifiers & modifier::kShift) != 0,
           spelling.enhancedOnly});
}

}  // namespace tivelka
