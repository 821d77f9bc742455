#pragma once
// How reading the dissolve table went: told by the file reader, shown by the start-up
// report.

namespace tivelka {

enum class DissolveTableLoad { loaded, missing, readFailed, closeFailed };

}  // namespace tivelka
