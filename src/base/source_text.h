#pragma once
// The form of a source text: code page 866 bytes in CR LF lines, ended by one 0x1A
// byte.

namespace tivelka {

inline constexpr char kEndOfText = 0x1A;
inline constexpr char kCarriageReturn = 0x0D;
inline constexpr char kLineFeed = 0x0A;

}  // namespace tivelka
