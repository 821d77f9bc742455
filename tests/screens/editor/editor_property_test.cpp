// Random key scripts over random texts: after every key the record keeps its
// invariants and the text keeps its form (CR LF line breaks, one terminator).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "screens/editor/editor_test_support.h"

namespace tivelka {
namespace {

// Keeps long clipboard contents in memory; every fifth time it fails.
class FlakyClipStore : public ClipStore {
 public:
  // calls_ is shared with fetch, so the failing call may be of either kind. A keep that fails
  // leaves the earlier contents in place.
  std::optional<DosErrorCode> keep(std::string_view bytes) override {
    if (++calls_ % 5 == 0) return kErrorDiskFull;
    kept_ = bytes;
    return std::nullopt;
  }
  std::optional<DosErrorCode> fetch(std::span<char> into) override {
    // A buffer of another size than the kept contents fails too, before a byte is copied.
    if (++calls_ % 5 == 0 || into.size() != kept_.size()) return kErrorShortTransfer;
    std::copy(kept_.begin(), kept_.end(), into.begin());
    return std::nullopt;
  }

 private:
  std::string kept_;
  int calls_ = 0;
};

std::string randomText(std::mt19937& random, int maxBytes) {
  const std::string alphabet = std::string("LDA (X) HLT:;0123456789") + "\xE0\xE0\xA0\x8F" + "   \t";
  std::string text;
  const int target = std::uniform_int_distribution<int>(0, maxBytes)(random);
  while (int(text.size()) + 2 < target) {
    int length = std::uniform_int_distribution<int>(0, random() % 8 == 0 ? 400 : 70)(random);
    // Leaves room for the CR LF within the target; the blanks added below can still pass it.
    length = std::min(length, target - 2 - int(text.size()));
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    if (random() % 4 == 0) text += "   ";  // trailing blanks to trim
    text += "\r\n";
  }
  // The cut can part a CR from its LF: with maxBytes 600, 596 characters, 3 blanks and a CR LF
  // make 601 bytes, and the cut leaves the CR last. The next line drops it, so the text keeps its
  // form.
  text.resize(std::min<size_t>(text.size(), size_t(maxBytes)));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text + char(kEndOfText);
}

Key randomKey(std::mt19937& random) {
  static constexpr Key kMoves[] = {keys::kUp,   keys::kDown, keys::kLeft,     keys::kRight,
                                   keys::kHome, keys::kEnd,  keys::kPgUp,     keys::kPgDn,
                                   keys::kCtrlPgUp, keys::kCtrlPgDn};
  static constexpr Key kEdits[] = {keys::kEnter, keys::kBackspace, Key{25, 0x15}, keys::kTab,
                                   keys::kDel,   keys::kIns,       keys::kCtrlIns, keys::kCtrlDel,
                                   keys::shifted(keys::kIns), keys::shifted(keys::kDel),
                                   keys::kEsc,   keys::kF9,        keys::kAltX, keys::kF2};
  // Of 100 keys about 30 are characters from 0x20 to 0xFF, 5 blanks, 40 moves and 25 edits or keys
  // that may end the activation.
  const int choice = int(random() % 100);
  if (choice < 30) return keys::typed(uint8_t(0x20 + random() % 0xE0));
  if (choice < 35) return keys::typed(' ');
  if (choice < 75) {
    Key key = kMoves[random() % std::size(kMoves)];
    if (random() % 3 == 0) key = keys::shifted(key);
    if (random() % 10 == 0) key.character = 0xE0;
    return key;
  }
  return kEdits[random() % std::size(kEdits)];
}

// The text's form: every CR has its LF and every LF its CR; no other control byte
// than a TAB that came with the text.
std::string formFault(const SourceEditor& ed) {
  const std::string_view text = ed.text();
  // Stops before the last byte, which is the terminator: text[i + 1] stays in range, and a 0x1A
  // further in is reported as a control byte.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const uint8_t byte = uint8_t(text[i]);
    if (byte == '\r' && text[i + 1] != '\n') return "a CR without its LF";
    if (byte == '\n' && (i == 0 || text[i - 1] != '\r')) return "an LF without its CR";
    if (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') return "a control byte";
  }
  return "";
}

struct EditorPropertyTest : ::testing::Test, test::EditorFixture {
  FlakyClipStore store;
};

TEST_F(EditorPropertyTest, RandomKeysKeepTheRecordAndTheTextSound) {
  backend.keepFramesAtKeyWaits(false);
  editor.setClipStore(&store);
  // The fixed seed repeats the same keys on a later run with the same standard library, so a
  // failing round can be run again.
  std::mt19937 random(20261224);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int maxBytes = round % 3 == 0 ? kTextCapacity : 600;
    clearText(ed);
    editor.reqSetText(randomText(random, maxBytes));
    // SIZE counts the terminator, so it is at least 1 and the remainder is defined.
    editor.reqGoToOffset(random() % size_t(ed.SIZE));
    ed.MARK_BEG = int32_t(random() % size_t(ed.SIZE));
    ed.MARK_END = ed.MARK_BEG + int32_t(random() % 3000);
    // MARK_END may lie up to 2999 bytes past MARK_BEG and so beyond the text. This has to follow
    // both marks and precede the first key, after which the invariants are checked.
    keepBlockInText(ed);
    for (int i = 0; i < 400; ++i) backend.pushKey(randomKey(random));
    // FAIL leaves just this lambda, so the loop below asks for failures itself. It calls run again
    // because a key may end the activation with others still queued.
    editor.setKeyObserver([&](const SourceEditor& record) {
      const std::string fault = invariantFault(record) + formFault(record);
      if (!fault.empty()) FAIL() << fault;
    });
    while (backend.keysLeft() > 0 && !HasFatalFailure() && !HasFailure()) run("");
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace tivelka
