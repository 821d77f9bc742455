/*
 * Translates a source text into the machine's memory image in two passes over the text. The first
 * defines the labels and counts cells; the second, run only if the first found no error, resolves
 * operands and writes the final words. Both use the same statement methods, which must advance
 * locationCounter_ equally in each pass, or labels would name the wrong cells. Errors are not
 * thrown: the first is kept in result_, and the pass loop stops once it is set.
 */
#include "translate/assembler.h"

#include <algorithm>
#include <optional>

#include "machine/instruction_table.h"
#include "base/cp866.h"
#include "translate/number_notation.h"
#include "translate/source_lexer.h"

namespace tivelka {

namespace {

enum StatementKind : uint8_t { stmtInstruction, stmtDW, stmtENT, stmtDS };

// What a keyword begins: an instruction with its row of the table, or a directive.
struct Keyword {
  StatementKind kind;
  // Null for a directive; translateStatement follows it only for stmtInstruction.
  const InstructionInfo* instruction = nullptr;
};

struct Directive {
  std::string_view keyword;
  StatementKind kind;
};

constexpr std::array<Directive, 3> kDirectives = {{
    {"DW", stmtDW}, {"ENT", stmtENT}, {"DS", stmtDS}}};

constexpr unsigned kMemoryEnd = 256;  // the location counter after the last cell

// A word is a keyword when it has 2 to 4 characters that equal an instruction's
// mnemonic or a directive.
std::optional<Keyword> findKeyword(const Lexeme& lexeme) {
  if (lexeme.kind != lexWord || lexeme.length < 2 || lexeme.length > kLongestMnemonic)
    return std::nullopt;
  if (const InstructionInfo* instruction = findInstruction(lexeme.view()))
    return Keyword{stmtInstruction, instruction};
  for (const Directive& directive : kDirectives)
    if (lexeme.view() == directive.keyword) return Keyword{directive.kind};
  return std::nullopt;
}

using LabelName = std::array<char, kLexemeLength>;

// Holds the labels of pass 1 for use in pass 2. add checks neither for room nor for duplicates, so
// defineLabel must call find and full before it.
class LabelTable {
 public:
  std::optional<uint16_t> find(const LabelName& name) const {
    for (int i = 0; i < count_; ++i)
      if (entries_[i].name == name) return entries_[i].value;
    return std::nullopt;
  }
  bool full() const { return count_ == kMaxLabels; }
  void add(const LabelName& name, uint16_t value) { entries_[count_++] = {name, value}; }

 private:
  struct Label {
    LabelName name;
    uint16_t value;
  };
  std::array<Label, kMaxLabels> entries_{};
  int count_ = 0;
};

// An operand lexeme must stand on its statement's line.
bool isOperand(const Lexeme& lexeme, LexemeKind kind) {
  // Without the second test, an instruction that ends its line would take the first word of the
  // next line as its operand.
  return lexeme.kind == kind && !lexeme.atStatementStart;
}

// One object serves one translation, since the labels and the result are never reset as a whole.
// source_ is only a view, so the text must outlive run().
class Assembler {
 public:
  Assembler(std::string_view source, const AssemblyProgress* progress)
      : source_(source), progress_(progress) {}

  AssemblyResult run() {
    runPass(1);
    if (!failed()) {
      // Pass 1 leaves offsets behind as it emits. Clearing them means that a cell pass 2 does not
      // reach holds 0, a value offsetOf does not give for a real position.
      result_.sourceOffset.fill(0);
      result_.secondPassRan = true;
      runPass(2);
    }
    // runPass does not reset the line count, so it runs on through both passes.
    result_.lineEndsPassed = lexer_.lineEndsPassed;
    return result_;
  }

 private:
  bool failed() const { return result_.error != asmNone; }
  // The first error is the one reported; later ones in the same statement are not.
  void fail(AssemblerError error) {
    if (!failed()) result_.error = error;
  }
  // For errors whose place is not the position recorded last; fail leaves errorPosition as it
  // stands.
  void failAt(AssemblerError error, std::size_t position) {
    if (failed()) return;
    result_.error = error;
    result_.errorPosition = position;
  }
  // The cursor goes to the position recorded last before the translation ends.
  void record(std::size_t position) { result_.errorPosition = position; }

  Lexeme read() {
    Lexeme lexeme = nextLexeme(source_, lexer_);
    lastLexemePosition_ = lexeme.position;
    if (lexeme.invalidCharacter) failAt(asmInvalidCharacter, lexeme.position);
    if (lexeme.atStatementStart && progress_) progress_->statementStarted(lexer_.lineEndsPassed);
    return lexeme;
  }

  static uint16_t offsetOf(std::size_t position) {
    // Offsets count from one: position 0 gives 1, and positions from 65534 up all give 65535.
    return static_cast<uint16_t>(std::min<std::size_t>(position + 1, 0xFFFF));
  }

  void emit(uint16_t word) {
    // The counter does not wrap: a word for cell 255 is stored, and the next one fails with the
    // counter at 256.
    if (locationCounter_ >= kMemoryEnd) return fail(asmMemoryOverflow);
    result_.memory[locationCounter_] = word;
    // The offset is that of the lexeme read last, so the place of emit among the reads matters. In
    // pass 2 it is the label for an instruction with an operand, the mnemonic for one without, and
    // the value for DW.
    result_.sourceOffset[locationCounter_] = offsetOf(lastLexemePosition_);
    ++locationCounter_;
  }

  void runPass(int pass) {
    pass_ = pass;
    lexer_.readPosition = 0;
    // Lets the first lexeme count as a statement start although no line end comes before it.
    lexer_.afterLabel = true;
    lexer_.endReached = false;
    locationCounter_ = kFirstCodeAddress;
    while (!lexer_.endReached && !failed()) {
      Lexeme lexeme = read();
      if (lexeme.kind == lexEnd) break;
      if (!lexeme.atStatementStart) return failAt(asmOneStatementPerLine, lexeme.position);
      record(lexeme.position);
      // Keywords are tried first, so a keyword cannot be defined as a label. In pass 2 a label's
      // colon comes round this loop as a lexeme of its own and takes the last branch too.
      if (std::optional<Keyword> keyword = findKeyword(lexeme))
        translateStatement(*keyword);
      else if (pass_ == 1)
        defineLabel(lexeme);
      else
        lexer_.afterLabel = true;  // a label and its colon were defined in pass 1
    }
  }

  void translateInstruction(const InstructionInfo& instruction) {
    switch (instruction.operand) {
      case OperandKind::memory: return memoryInstruction(instruction.word);
      case OperandKind::jump: return jumpInstruction(instruction.word);
      case OperandKind::unused:
      case OperandKind::fixed: return emit(instruction.word);
    }
  }

  void translateStatement(const Keyword& keyword) {
    switch (keyword.kind) {
      case stmtInstruction: return translateInstruction(*keyword.instruction);
      case stmtDW: return defineWords();
      case stmtDS: return reserveWords();
      case stmtENT: return setEntry();
    }
  }

  void defineLabel(const Lexeme& name) {
    Lexeme colon = read();
    // A first word that is neither a keyword nor followed by a colon on its line is reported as an
    // unknown mnemonic.
    if (!isOperand(colon, lexColon)) return fail(asmMnemonicNotRecognized);
    // Looking for a duplicate before testing for room means that a repeated label in a full table
    // is still reported as redefined.
    if (labels_.find(name.text)) return fail(asmLabelRedefined);
    if (labels_.full()) return fail(asmTooManyLabels);
    // A label takes no cell: it gets the address of whatever is emitted next, which is 256 when
    // memory is already full.
    labels_.add(name.text, static_cast<uint16_t>(locationCounter_));
    lexer_.afterLabel = true;
  }

  // The value of a label operand in pass 2. A label past the last cell (value 256)
  // does not fit an operand field.
  std::optional<uint16_t> resolveOperand(const Lexeme& name) {
    record(name.position);
    std::optional<uint16_t> value = labels_.find(name.text);
    if (!value) {
      fail(asmLabelUndefined);
      return std::nullopt;
    }
    if (*value >= kMemoryEnd) {
      fail(asmMemoryOverflow);
      return std::nullopt;
    }
    return value;
  }

  void memoryInstruction(uint16_t word) {
    // Pass 1 emits the word without its address, only to count the cell; pass 2 emits it once the
    // label is resolved. Each pass must emit exactly once, or later labels would shift.
    if (pass_ == 1) emit(word);
    Lexeme open = read();
    if (!isOperand(open, lexOpenParen)) return fail(asmNoOpenParen);
    record(open.position);
    Lexeme name = read();
    if (!isOperand(name, lexWord)) return fail(asmNoLabel);
    if (pass_ == 2) {
      std::optional<uint16_t> address = resolveOperand(name);
      if (!address) return;
      // The address is below 256, so the or touches only the low eight bits: 0x1200 with cell 0x2A
      // gives 0x122A.
      emit(word | *address);
    }
    Lexeme close = read();
    if (!isOperand(close, lexCloseParen)) return fail(asmNoCloseParen);
  }

  void jumpInstruction(uint16_t word) {
    if (pass_ == 1) emit(word);
    Lexeme name = read();
    // Pass 1 checks only that a name is there, so a jump may go to a label defined further down.
    if (!isOperand(name, lexWord)) return fail(asmNoLabel);
    if (pass_ == 2) {
      std::optional<uint16_t> address = resolveOperand(name);
      if (address) emit(word | *address);
    }
  }

  // The word of a DW value in pass 2: a label's value, else a number operand.
  std::optional<uint16_t> dataWord(const Lexeme& value) {
    // A label wins over a number spelled the same way. The value 256 is accepted here, unlike in
    // resolveOperand, because a whole word can hold it.
    if (std::optional<uint16_t> label = labels_.find(value.text)) return label;
    if (value.cut) {  // a numeral cut to the lexeme length would give a wrong value
      fail(asmNotANumber);
      return std::nullopt;
    }
    NumberOperand operand = parseNumberOperand(value.view());
    if (operand.error == operandMalformed) fail(asmNotANumber);
    if (operand.error == operandOutOfRange) fail(asmNumberTooLarge);
    if (operand.error != operandNone) return std::nullopt;
    return operand.word;
  }

  void defineWords() {
    for (;;) {
      Lexeme value = read();
      if (value.atStatementStart || value.kind == lexEnd) return fail(asmNoNumber);
      record(value.position);
      if (findKeyword(value)) return fail(asmReserveMnemonic);
      // Pass 1 stores a zero in place of the value, since a label may still be undefined. A
      // malformed number is therefore reported only in pass 2.
      std::optional<uint16_t> word = pass_ == 1 ? uint16_t{0} : dataWord(value);
      if (!word) return;
      emit(*word);
      if (failed()) return;
      // Finding out whether a comma follows may read the first lexeme of the next line, so the
      // state is kept to step back to. "DW 1, 2" emits two cells; a comma that ends the line fails
      // with asmNoNumber.
      LexerState afterValue = lexer_;
      Lexeme next = read();
      if (next.kind == lexComma) continue;
      if (next.atStatementStart || next.kind == lexEnd) {
        lexer_ = afterValue;  // read again as the next statement, its line ends counted once
        return;
      }
      record(next.position);
      return fail(asmNoComma);
    }
  }

  void reserveWords() {
    Lexeme count = read();
    if (count.atStatementStart || count.kind != lexWord) return fail(asmNoNumber);
    record(count.position);
    // A word that fills the whole lexeme may have been cut, and its remaining digits would reserve
    // the wrong number of cells.
    if (count.length == kLexemeLength) return fail(asmNotANumber);
    std::optional<int64_t> cells = parseSignedDecimal(count.view());
    if (!cells) return fail(asmNotANumber);
    if (*cells < 0) return fail(asmNegativeReserve);
    if (*cells > kMaxReserve) return fail(asmNumberTooLarge);
    // A count of zero reserves nothing. With the counter at 250, DS 10 fills cells 250 to 255 and
    // the seventh emit ends the loop with asmMemoryOverflow.
    for (int64_t i = 0; i < *cells && !failed(); ++i) emit(0);
  }

  // ENT past the last cell would name an entry address outside memory.
  void setEntry() {
    if (locationCounter_ >= kMemoryEnd) return fail(asmMemoryOverflow);
    // ENT takes no cell itself and marks the address of the next one. When there are several, the
    // last one stands.
    result_.memory[kEntryCell] = static_cast<uint16_t>(locationCounter_);
    result_.entrySourceOffset = offsetOf(lastLexemePosition_);
  }

  std::string_view source_;
  const AssemblyProgress* progress_;
  LexerState lexer_;
  int pass_ = 1;
  unsigned locationCounter_ = kFirstCodeAddress;
  LabelTable labels_;
  std::size_t lastLexemePosition_ = 0;
  AssemblyResult result_;
};

}  // namespace

std::string_view assemblerErrorMessage(int code) {
  // A code without a message of its own gives an empty view.
  switch (code) {
    case asmMnemonicNotRecognized: return " Мнемоника не распознана!"_cp866;
    case asmLabelUndefined: return " Метка не определена!"_cp866;
    case asmLabelRedefined: return " Метка уже определена!"_cp866;
    case asmNoOpenParen: return " Пропущена открывающая скобка!"_cp866;
    case asmNoCloseParen: return " Пропущена закрывающая скобка!"_cp866;
    case asmNoLabel: return " Пропущена метка!"_cp866;
    case asmNotANumber: return " Это не очень похоже на число!"_cp866;
    case asmNoNumber: return " Пропущено число!"_cp866;
    case asmNumberTooLarge: return " Очень большое число!"_cp866;
    case asmNegativeReserve: return " Нельзя зарезервировать отрицательное количество ячеек!"_cp866;
    case asmReserveMnemonic: return " Нельзя зарезервировать мнемонику!"_cp866;
    case asmMemoryOverflow: return " Переполнение памяти!"_cp866;
    case asmTooManyLabels: return " Очень много меток!"_cp866;
    case asmOneStatementPerLine: return " В строке должна быть только одна мнемоника!"_cp866;
    case asmInvalidCharacter: return " Недопустимые символы!"_cp866;
    case asmNoComma: return " Пропущена запятая!"_cp866;
    default: return {};
  }
}

AssemblyResult assembleSource(std::string_view sourceText, const AssemblyProgress* progress) {
  return Assembler(sourceText, progress).run();
}

}  // namespace tivelka
