/*
 * Lets the user pick a file by its DOS name in a window and turns the choice into a host path. The
 * spec builders describe one use, and `runFileDialog` runs it with an object that lives for that
 * single call. The object lists the starting directory, opens the window and hands control to a
 * focus cycle over the name field, the list and two buttons. Typed names and list entries both end
 * in `choose`. The walk is kept in `services_.currentDirectory`: navigation works on a copy and
 * stores it once the step has succeeded, so a refused step leaves the dialog where it was.
 */
#include "screens/files/file_dialog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "files/dos/dir_listing.h"
#include "screens/files/dos_error_box.h"
#include "files/dos/dos_names.h"
#include "files/dos/dos_paths.h"
#include "files/dos/change_path.h"
#include "files/dos/file_choice.h"
#include "files/host/file_io.h"
#include "files/dos/host_directory.h"
#include "files/formats/own_file_names.h"
#include "files/dos/split_path.h"
#include "base/cp866.h"
#include "base/key.h"
#include "base/named_keys.h"
#include "ui/button.h"
#include "ui/focus_cycle.h"
#include "ui/input_field.h"
#include "ui/marked_text.h"

namespace tivelka {

namespace {

// The interior: columns 8-55, rows 4-20; the frame around it, the shadow outside.
constexpr ScreenRect kInterior = rectFromSize(8, 4, 48, 17);
constexpr int kSaveTitleColumn = 15;
constexpr int kOpenTitleColumn = 16;

// Positions relative to the interior.
constexpr int kFieldLeft = 2;
constexpr int kFieldRow = 2;
constexpr int kFieldRight = 32;
// The terminating zero counts too, so a name copied in from the list is cut at 79 bytes.
constexpr std::size_t kNameCapacity = 80;
constexpr int kListLabelRow = 4;
constexpr int kListTopRow = 5;
constexpr int kListRows = 8;
constexpr int kListCells = 2 * kListRows;
// A leading space, a DOS name of up to 12 characters, a backslash for a directory and one spare
// cell. The left cells fill columns 2-16 and the right ones 18-32, which leaves column 17 to the
// separator.
constexpr int kCellWidth = 15;
constexpr int kLeftColumn = 2;
constexpr int kSeparatorColumn = 17;
constexpr int kRightColumn = 18;
constexpr int kScrollBarRow = 13;
constexpr int kScrollBarRight = 32;
constexpr int kButtonColumn = 35;
constexpr int kDirectoryRow = 15;
constexpr int kEntryRow = 16;
constexpr int kInformationWidth = 48;
constexpr int kDirectoryTextWidth = 47;

constexpr std::uint8_t kSeparator = 0xB3;  // │

constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// What pressing Enter or Открыть on a name led to.
enum class Acceptance { accepted, relisted, error };

// Where the cursor of a list of `count` entries goes for a movement key; false for
// keys that do not move it. The selected entry stays among the 16 shown from `top`.
bool moveInList(const Key& key, int count, int& top, int& selected) {
  // `count` has to be at least 1: with 0, `last` is -1 and PgDn would set the selection to -1. The
  // focus cycle therefore keeps an empty listing from taking the focus.
  const int last = count - 1;
  if (key.is(keys::kUp)) {
    if (selected > 0) {
      // The window scrolls by one entry when the cursor already stands on its first cell; Down
      // does the same from the last cell.
      if (top == selected) --top;
      --selected;
    }
  } else if (key.is(keys::kDown)) {
    if (selected < last) {
      if (selected == top + kListCells - 1) ++top;
      ++selected;
    }
  } else if (key.is(keys::kRight)) {
    // Moving right is a step of one column, 8 entries. From the left column the cursor just
    // crosses over; from the right one the window scrolls too, if entries remain below it. With 20
    // entries, top 0 and selection 10, the result is top 8 and selection 18.
    if (selected - top >= kListRows && last - top > kListCells - 1) top += kListRows;
    selected += kListRows;
    top = std::min(top, last);
    selected = std::min(selected, last);
  } else if (key.is(keys::kLeft)) {
    // The mirror case: from the left column the window goes back 8 entries. Both values may drop
    // below zero here and are clamped afterwards: top 4 and selection 6 become 0 and 0.
    if (selected - top < kListRows) top -= kListRows;
    selected -= kListRows;
    top = std::max(top, 0);
    selected = std::max(selected, 0);
  } else if (key.is(keys::kPgUp)) {
    top = std::max(top - kListCells, 0);
    selected = std::max(selected - kListCells, 0);
  } else if (key.is(keys::kPgDn)) {
    // Both values are clamped to the last entry separately, so the final page may be mostly blank:
    // with 20 entries, top 0 and selection 5, the result is top 16 and selection 19.
    top = std::min(top + kListCells, last);
    selected = std::min(selected + kListCells, last);
  } else if (key.is(keys::kCtrlPgUp)) {
    top = 0;
    selected = 0;
  } else if (key.is(keys::kCtrlPgDn)) {
    selected = last;
    // Fills the window with the final 16 entries: 20 entries give top 4, with the selection in the
    // last cell. A shorter list keeps top 0.
    top = std::max(count - kListCells, 0);
  } else {
    return false;
  }
  return true;
}

// `text` right-aligned in `width` cells.
std::string rightAligned(std::string text, std::size_t width) {
  // Text that already fills the width is returned whole, not cut, so callers must bound its length
  // themselves.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The size as the information line shows it, held to its nine columns.
std::string sizeText(std::uint64_t size) {
  constexpr std::uint64_t kLargestShown = 999999999;
  return rightAligned(std::to_string(std::min(size, kLargestShown)), 9);
}

// One run of the dialog. The listing, the scroll position and the name buffer are shared by the
// drawing code and the handlers, so a change to the listing must be followed by a reset of `top_`
// and `selected_` before anything is drawn from them.
class FileDialog {
 public:
  FileDialog(Windows& windows, FileSystem& files, FileServices& services,
             const FileDialogSpec& spec)
      : windows_(windows),
        console_(windows.console()),
        files_(files),
        services_(services),
        spec_(spec) {}

  std::optional<std::string> run() {
    startInSettingDirectory();
    std::optional<std::string> chosen = chooseInWindow();
    // Must come before the reset below: `handBack` reads the chosen directory from
    // `services_.currentDirectory`.
    if (chosen) handBack();
    // Whatever happened, the dialogs' directory is the start-up directory again.
    services_.currentDirectory = DosPath{};
    services_.pendingDeviceError = kNoDeviceError;
    return chosen;
  }

 private:
  // The starting directory: the setting's, else the root of C:.
  void startInSettingDirectory() {
    services_.currentDirectory = DosPath{};
    services_.pendingDeviceError = kNoDeviceError;
    // The return value is not used here. The listing below is read from whatever directory the
    // services hold afterwards.
    if (spec_.directory != nullptr) changeToPath(files_, services_, directoryText(*spec_.directory));
    pattern_ = std::string(spec_.pattern);
    startError_ = readListing(current(), pattern_, listing_);
    // A failed read may have left entries behind, so the list is emptied. The error waits in
    // `startError_` because the window is not open yet.
    if (startError_ != 0) listing_ = DirListing{};
    top_ = 0;
    selected_ = 0;
  }

  // The dialog's window for the time of the choice; nothing is chosen when there is
  // no room to save the screen.
  std::optional<std::string> chooseInWindow() {
    const ScopedWindow window(windows_, look());
    if (!window.opened()) return std::nullopt;
    // The controls are drawn before a start error is reported, so the error box appears over a
    // complete dialog.
    drawControls();
    // A directory that cannot be read is said so, over the empty list.
    if (startError_ != 0) showDosError(windows_, startError_);
    return runControls();
  }

  FramedWindow look() const {
    const bool save = spec_.mode == FileDialogMode::save;
    return {.rect = growRect(kInterior),
            .frameAttr = spec_.colors[dialogFrame],
            .titleAttr = spec_.colors[dialogTitle],
            .bodyAttr = spec_.colors[dialogBody],
            .title = save ? " Записать в файл "_cp866 : " Открыть файл "_cp866,
            .titleColumn = save ? kSaveTitleColumn : kOpenTitleColumn,
            .shadowOutside = true};
  }

  void drawControls() {
    // `field_` has to be set up before `fillNameFromSelection`, which resets it. The field edits
    // `name_` in place, and `acceptTypedName` later reads the typed text from there.
    field_ = InputField{.x = kFieldLeft,
                        .y = kFieldRow,
                        .x2 = kFieldRight,
                        .buffer = name_,
                        .colors = spec_.colors,
                        .label = spec_.mode == FileDialogMode::save ? "~З~аписать в файл"_cp866
                                                                    : "~И~мя"_cp866};
    openButton_ = Button{.x = kButtonColumn,
                         .y = kFieldRow,
                         .colors = spec_.colors.from(dialogButtons),
                         .text = "  ~О~ткрыть  "_cp866};
    cancelButton_ = Button{.x = kButtonColumn,
                           .y = kFieldRow + 3,
                           .colors = spec_.colors.from(dialogButtons),
                           .text = "  ~О~тмена   "_cp866};
    fillNameFromSelection();
    drawList();
    drawInformation();
    drawButton(windows_, openButton_);
    drawButton(windows_, cancelButton_);
    clearInputField(windows_, field_);
    // In open mode the field starts with the pattern, so pressing Enter at once lists the
    // directory again and moves the focus on. The copy has no bound of its own: the pattern must
    // be shorter than the 80-byte buffer.
    if (spec_.mode == FileDialogMode::open) std::copy(pattern_.begin(), pattern_.end(), name_.begin());
    resetInputField(windows_, field_);
  }

  // The name field, the list, Открыть and Отмена. Enter in the name field or on
  // Открыть accepts the typed name: a directory or pattern lists anew and the focus
  // goes on from the field, back to it from the button; a name refused stays in the
  // field. An empty listing never takes the focus.
  std::optional<std::string> runControls() {
    auto cursorOff = [this] { console_.cursorOff(); };
    // The list reads its own keys in `runList`. This object and the lambdas stay in scope until
    // the focus cycle returns, as the table below points at them.
    OwnControl list{[this] { return runList(); }};
    const DialogControl controls[] = {
        {.control = &field_,
         .onFocus = cursorOff,
         .check =
             [this] {
               // `checkTypedName` may open an error box, so the text cursor is switched off first.
               console_.cursorOff();
               return checkTypedName(EntryCheck::nextControl, EntryCheck::refused);
             }},
        {.control = &list, .takesFocus = [this] { return !listing_.empty(); }},
        {.control = &openButton_,
         .onFocus = cursorOff,
         .check =
             [this] { return checkTypedName(EntryCheck::firstControl, EntryCheck::firstControl); }},
        {.control = &cancelButton_, .cancels = true}};
    // Both ways of accepting, Enter in the list and a typed name, have stored the host path in
    // `chosen_` by now.
    if (runFocusCycle(windows_, controls) == DialogResult::kAccept) return chosen_;
    return std::nullopt;
  }

  // The typed name accepted, or where the focus goes after a new listing or an error.
  EntryCheck checkTypedName(EntryCheck afterNewListing, EntryCheck afterError) {
    switch (acceptTypedName()) {
      case Acceptance::accepted: return EntryCheck::accepted;
      case Acceptance::relisted: showNewListing(); return afterNewListing;
      case Acceptance::error: break;
    }
    // Nothing is shown here: where an error has a box, `failed` has already displayed it.
    return afterError;
  }

  void showNewListing() {
    // `enterSelectedEntry` comes here without passing through `relistIn`, so the position is reset
    // here as well, before the name field and the list are filled from it.
    top_ = 0;
    selected_ = 0;
    fillNameFromSelection();
    drawList();
    drawInformation();
  }

  DialogResult runList() {
    console_.hideCursor();
    // Set before drawing, because `drawList` picks the colours of the label and the selected entry
    // by it.
    listFocus_ = true;
    fillNameFromSelection();
    drawInputField(windows_, field_);
    drawList();
    drawInformation();
    for (;;) {
      const Key key = console_.readKeyPress();
      // Pasted text must not move the selection or choose a file.
      if (key.pasted) continue;
      if (moveInList(key, listing_.count(), top_, selected_)) {
        fillNameFromSelection();
        drawList();
        drawInputField(windows_, field_);
        drawInformation();
      } else if (key.is(keys::kTab)) {
        // The list is redrawn without focus colours because the dialog stays open. Esc and a
        // chosen file skip this, as the window closes next.
        listFocus_ = false;
        drawList();
        return DialogResult::kNextControl;
      } else if (key.is(keys::kEsc)) {
        listFocus_ = false;
        return DialogResult::kCancel;
      } else if (key.is(keys::kEnter)) {
        if (enterSelectedEntry()) {
          listFocus_ = false;
          return DialogResult::kAccept;
        }
        drawInformation();
      }
    }
  }

  // Enter on the selected entry: a directory is entered and listed, a file chosen.
  // True when a file was chosen.
  bool enterSelectedEntry() {
    // This reference points into `listing_` and dangles once a new listing is moved in below, so
    // the entry must not be used after that.
    const DirEntry& entry = listing_.entries[static_cast<std::size_t>(selected_)];
    if (entry.isDirectory()) {
      DosPath next = current();
      DirListing listing;
      DosErrorCode error = enterDirectory(files_, hostRoot(), next, entry.name);
      if (error == 0) error = readListing(next, pattern_, listing);
      if (error != 0) return false;  // a directory that cannot be entered is passed over
      services_.currentDirectory = std::move(next);
      listing_ = std::move(listing);
      showNewListing();
      drawInputField(windows_, field_);
      return false;
    }
    // The name comes from the listing, so a file that has vanished since is reported and not
    // created anew, whatever the spec allows for typed names.
    const ChosenFile choice = chooseIn(current(), entry.name, false);
    if (choice.error != 0) {
      showDosError(windows_, choice.error);
      return false;
    }
    choose(entry.name, choice.hostPath);
    return true;
  }

  // The text of the name field, taken as a path.
  Acceptance acceptTypedName() {
    // The path is resolved in stages: drive, directory part, then the last part as a pattern, a
    // directory or a file. `next` gathers the result, and the dialog's directory stays untouched
    // until the end.
    const std::string_view text(name_.data());
    if (hasForbiddenPathByte(text)) return failed(kErrorBadFileName);
    const PathParts parts = splitPath(text);
    // A text that cannot be split is refused without an error box.
    if (parts.errorCode != SplitError::none) return Acceptance::error;
    DosPath next = current();
    if (parts.drive != 0) {
      if (const DosErrorCode error = driveError(static_cast<char>('A' + parts.drive - 1)))
        return failed(error);
      // A drive prefix starts again from the root and not from the directory on show, so "C:SUB\X"
      // means SUB in the root even while another directory is listed.
      next = DosPath{};
    }
    if (!parts.directory.empty())
      if (const DosErrorCode error = enterDirectory(files_, hostRoot(), next, parts.directory))
        return failed(error);
    // A wildcard replaces the list's pattern for the rest of the run. "SUB\*.ZKB" lists SUB with
    // "*.ZKB", and directories entered later are listed with that pattern too.
    if (parts.hasWildcard) {
      if (!isValidDosPattern(parts.name)) return failed(kErrorBadFileName);
      return relistIn(std::move(next), upperCaseName(parts.name));
    }
    if (!parts.hasName) return relistIn(std::move(next), pattern_);
    // A name that is a directory is entered.
    DosPath inside = next;
    // The attempt uses its own copy, because `next` is still needed as the parent directory if the
    // name turns out to be a file.
    const DosErrorCode asDirectory = enterDirectory(files_, hostRoot(), inside, parts.name);
    if (asDirectory == 0) return relistIn(std::move(inside), pattern_);
    // Path-not-found and bad-file-name normally mean that the name is no directory, so it goes on
    // to be tried as a file; other codes are reported. A name made of dots alone stops here, as it
    // cannot stand for a file.
    const bool onlyDots = parts.name.find_first_not_of('.') == std::string::npos;
    if (onlyDots || (asDirectory != kErrorPathNotFound && asDirectory != kErrorBadFileName) ||
        (asDirectory == kErrorPathNotFound && isDirectoryIn(next, parts.name)))
      return failed(asDirectory);  // a directory too deep to enter is one all the same
    std::string name = upperCaseName(parts.name);
    // "prog" becomes "PROG.ZKS" with the source extension. A name with a dot anywhere is left
    // alone, so "PROG." keeps its empty extension.
    if (name.find('.') == std::string::npos) name += spec_.extension;
    const ChosenFile choice = chooseIn(next, name, spec_.createsMissingFile);
    if (choice.error != 0) return failed(choice.error);
    // Stored only after the file was accepted; `handBack` derives the result directory from it.
    services_.currentDirectory = std::move(next);
    choose(name, choice.hostPath);
    return Acceptance::accepted;
  }

  Acceptance failed(DosErrorCode error) {
    showDosError(windows_, error);
    return Acceptance::error;
  }

  // Lists `next` with `pattern`; only a listing that could be read is taken.
  Acceptance relistIn(DosPath next, std::string pattern) {
    DirListing listing;
    if (const DosErrorCode error = readListing(next, pattern, listing)) return failed(error);
    services_.currentDirectory = std::move(next);
    // `pattern` is a parameter by value because callers pass `pattern_` itself; with a reference
    // this move would be a self-assignment.
    pattern_ = std::move(pattern);
    listing_ = std::move(listing);
    // The selection belongs to the old listing, which may have been longer.
    top_ = 0;
    selected_ = 0;
    drawInformation();
    return Acceptance::relisted;
  }

  const DosPath& current() const { return services_.currentDirectory; }
  const std::string& hostRoot() const { return services_.startupHostPath; }

  DosErrorCode readListing(const DosPath& directory, std::string_view pattern,
                           DirListing& listing) {
    return readDirListing(files_, hostRoot(), directory, pattern, listing);
  }

  ChosenFile chooseIn(const DosPath& directory, std::string_view name, bool createMissing) {
    const HostDirectory host = hostDirectoryOf(files_, hostRoot(), directory);
    if (host.error != 0) return {.error = host.error, .hostPath = {}, .created = false};
    // The program's own files in C:\ are no place for a text or an image.
    if (spec_.mode == FileDialogMode::save && isOwnFileName(name) &&
        (directory.isRoot() || isSameFile(files_, host.hostPath, hostRoot())))
      return {.error = kErrorBadFileName, .hostPath = {}, .created = false};
    return chooseFile(files_, host.hostPath, name, spec_.mode, createMissing);
  }

  // Whether the host has a directory of this name there, whether or not it may be entered.
  bool isDirectoryIn(const DosPath& directory, std::string_view name) {
    const HostDirectory host = hostDirectoryOf(files_, hostRoot(), directory);
    if (host.error != 0) return false;
    // `acceptTypedName` uses this to tell a directory that exists but cannot be entered from a
    // name that is free for a file.
    const HostFile file = hostFileOf(files_, host.hostPath, name);
    return file.error == 0 && file.status && file.status->kind == FileKind::directory;
  }

  void choose(const std::string& name, const std::string& hostPath) {
    chosenName_ = name;
    chosen_ = hostPath;
  }

  // The result buffers, from the real directory, in upper case.
  void handBack() {
    if (spec_.resultName != nullptr) *spec_.resultName = upperCaseName(chosenName_);
    if (spec_.resultDirectory != nullptr)
      *spec_.resultDirectory = makeDirectorySetting(dosPathText(current()));
  }

  void fillNameFromSelection() {
    // Clearing the whole buffer ends the text with a zero, since at most 79 bytes are copied in
    // afterwards.
    std::fill(name_.begin(), name_.end(), 0);
    if (!listing_.empty()) {
      const DirEntry& entry = listing_.entries[static_cast<std::size_t>(selected_)];
      std::string text = entry.name;
      // The directory SUB appears as "SUB\*.ZKS". Enter in the name field then takes the wildcard
      // branch of `acceptTypedName` and lists SUB with the same pattern.
      if (entry.isDirectory()) text += "\\" + pattern_;
      std::copy_n(text.begin(), std::min(text.size(), name_.size() - 1), name_.begin());
    }
    resetInputField(windows_, field_);
  }

  int left() const { return kInterior.left; }
  int top() const { return kInterior.top; }

  void putText(int column, int row, std::string_view text, TextAttr attr) {
    for (char c : text) console_.putCell(static_cast<std::uint8_t>(c), attr, column++, row);
  }

  void drawList() {
    const ColorSet& colors = spec_.colors;
    for (int cell = 0; cell < kListCells; ++cell) {
      // Entries run down the left column and then down the right: cell 10 is the third row of the
      // right column. Cells past the end of the listing are still written, as blanks, to wipe
      // older names.
      const int index = top_ + cell;
      const int column = left() + (cell < kListRows ? kLeftColumn : kRightColumn);
      const int row = top() + kListTopRow + cell % kListRows;
      std::string text;
      TextAttr attr = colors[dialogList];
      if (index < listing_.count()) {
        const DirEntry& entry = listing_.entries[static_cast<std::size_t>(index)];
        text = " " + entry.name + (entry.isDirectory() ? "\\" : "");
        if (index == selected_) attr = colors[listFocus_ ? dialogSelectedWithFocus : dialogSelected];
      }
      text.resize(kCellWidth, ' ');
      putText(column, row, text, attr);
    }
    for (int row = 0; row < kListRows; ++row)
      console_.putCell(kSeparator, colors[dialogListSeparator], left() + kSeparatorColumn,
                       top() + kListTopRow + row);
    drawMarkedText(console_, left() + kLeftColumn, top() + kListLabelRow, "~Ф~айлы"_cp866,
                   colors[listFocus_ ? dialogActiveLabel : dialogLabel],
                   colors[listFocus_ ? dialogActiveLabelHot : dialogLabelHot]);
    windows_.drawHScrollBar(colors.from(dialogScrollBar), selected_, listing_.count() - 1,
                            left() + kLeftColumn, top() + kScrollBarRow, left() + kScrollBarRight);
  }

  void drawInformation() {
    const TextAttr attr = spec_.colors[dialogInformation];
    std::string directory = " " + dosPathText(current());
    // Padded or cut to the full 48 cells, so a shorter path erases the longer one before it and a
    // long path loses its end.
    directory.resize(1 + kDirectoryTextWidth, ' ');
    putText(left(), top() + kDirectoryRow, directory, attr);
    putText(left(), top() + kEntryRow, entryInformation(), attr);
  }

  // Row 16: the selected entry's name, size or "Directory", date and time.
  std::string entryInformation() const {
    std::string line(kInformationWidth, ' ');
    auto place = [&](std::size_t column, std::string_view text) {
      line.replace(column, text.size(), text);
    };
    if (listing_.empty()) {
      place(1, "No files");
      return line;
    }
    const DirEntry& entry = listing_.entries[static_cast<std::size_t>(selected_)];
    place(1, entry.name.substr(0, kDosNameLength));
    place(14, entry.isDirectory() ? std::string("Directory") : sizeText(entry.size));
    // DOS packs a date as 7 bits of years since 1980, 4 bits of month and 5 bits of day: 0x1E71
    // reads "Mar 17, 1995". A month outside 1-12 leaves its columns blank.
    const int month = entry.date >> 5 & 0x0F;
    if (month >= 1 && month <= 12) place(24, kMonthNames[month - 1]);
    place(28, rightAligned(std::to_string(entry.date & 0x1F), 2) + ",");
    place(32, std::to_string(1980 + (entry.date >> 9)));
    // The time holds 5 bits of hours, 6 of minutes and 5 of two-second steps, which are not shown:
    // 0x70A0 is 14:05 and reads " 2:05pm".
    const int hour = entry.time >> 11;
    const int minute = entry.time >> 5 & 0x3F;
    char minutes[3];
    std::snprintf(minutes, sizeof minutes, "%02d", minute % 100);
    // The afternoon counts from 0 like the morning: noon and midnight both read 0.
    const int shownHour = hour >= 12 ? hour - 12 : hour;
    place(39, rightAligned(std::to_string(shownHour), 2) + ":" + minutes +
                  (hour >= 12 ? "pm" : "am"));
    return line;
  }

  Windows& windows_;
  Console& console_;
  FileSystem& files_;
  FileServices& services_;
  const FileDialogSpec& spec_;

  DirListing listing_;
  int top_ = 0;
  int selected_ = 0;
  // Whether the list holds the focus; it affects colours, not the handling of keys.
  bool listFocus_ = false;
  std::string pattern_;
  std::array<char, kNameCapacity> name_{};
  InputField field_;
  Button openButton_;
  Button cancelButton_;
  std::optional<std::string> chosen_;
  std::string chosenName_;
  // The error from reading the starting directory, kept until the window can show it; 0 if there
  // was none.
  DosErrorCode startError_ = 0;
};

}  // namespace

namespace {

FileDialogSpec fileDialogSpec(std::string_view pattern, std::string_view extension,
                              FileDialogMode mode, const DirectorySetting& start,
                              bool createsMissingFile, std::string& name,
                              DirectorySetting& directory) {
  // The spec stores addresses, so `start`, `name` and `directory` must outlive its use. `start`
  // and `directory` may be the same object: the one is read before the window opens, the other
  // written after a choice.
  return {.pattern = pattern,
          .mode = mode,
          .directory = &start,
          .extension = extension,
          .createsMissingFile = createsMissingFile,
          .resultName = &name,
          .resultDirectory = &directory};
}

}  // namespace

FileDialogSpec sourceFileDialog(FileDialogMode mode, const DirectorySettings& settings,
                                std::string& name, DirectorySetting& directory) {
  return fileDialogSpec(kSourcePattern, kSourceExtension, mode, settings.sourceDirectory, true,
                        name, directory);
}

FileDialogSpec codeFileDialog(FileDialogMode mode, const DirectorySettings& settings,
                              std::string& name, DirectorySetting& directory) {
  return fileDialogSpec(kCodePattern, kCodeExtension, mode, settings.codeDirectory, false, name,
                        directory);
}

std::optional<std::string> runFileDialog(Windows& windows, FileSystem& files,
                                         FileServices& services, const FileDialogSpec& spec) {
  return FileDialog(windows, files, services, spec).run();
}

}  // namespace tivelka
