#pragma once
// Drive C: in the browser (built for the web only): a directory whose files are
// kept in the browser's storage between visits, and the start-up directory of the
// program. The page reaches it as `Module.tivelkaDrive`.

namespace tivelka {

inline constexpr const char* kBrowserDriveDirectory = "/C";
// Where the page puts the files the program brings along (the dissolve table).
inline constexpr const char* kBrowserDataDirectory = "/data";

// Fills the drive from the browser's storage, makes it the current directory and
// lets new files be read back (the runtime starts with a file mode mask of 0777).
// False when the browser keeps no storage: the drive then lives in memory only (the
// page tells why).
bool enterBrowserDrive();

// Copies the drive's changes into the browser's storage and waits until they are
// there: 0, or EIO when the storage refused them. Without storage there is nothing
// to copy.
int keepBrowserDriveChanges();

}  // namespace tivelka
