#pragma once
// The secrets of the class server, all through libsodium: teachers' passwords hashed
// with Argon2id at its interactive limits (64 MiB, two passes), pupils' personal codes
// at lighter ones (8 MiB, two passes: the code's twelve random digits and the sign-in
// throttle make its strength), all hashings at once holding at most 128 MiB in the
// whole process (two passwords, sixteen codes or a mix; the rest wait their turn, so
// that a burst of sign-ins waits rather than exhausts memory), random session tokens of 256
// bits kept only as their BLAKE2b hash, the token against cross-site forms derived
// from the session's, and the codes on the pupils' slips.
//
// A personal code is twelve digits, shown in three groups of four ("4827 3915
// 0264"): digits read aloud the same way in any language, have no look-alikes among
// themselves and come out the same on any keyboard layout. A class code is six
// digits ("731 204"): it names the class, the personal code is the secret. What a
// pupil types is read with any blanks, hyphens or other separators between the digits.

#include <optional>
#include <string>
#include <string_view>

namespace tivelka {

inline constexpr std::size_t kPersonalCodeDigits = 12;
inline constexpr std::size_t kClassCodeDigits = 6;
inline constexpr std::size_t kTokenBytes = 32;
// A class's salt of its personal codes, and a code's hash with it.
inline constexpr std::size_t kCodeSaltBytes = 16;
inline constexpr std::size_t kCodeHashBytes = 32;

// Starts libsodium; false when it cannot (no random source).
bool startSecrets();

// libsodium's string form of the Argon2id hash of a password; nothing when memory
// runs out.
std::optional<std::string> passwordHash(std::string_view password);
bool passwordMatches(const std::string& hash, std::string_view password);

// The salt of a class's personal codes (16 random bytes), and a code's hash with it:
// one Argon2id hashing, so that signing in costs one and finds the pupil by equality.
std::string newCodeSalt();
std::optional<std::string> personalCodeHash(std::string_view digits, const std::string& salt);

// The random codes, as printed on a slip.
std::string newPersonalCode();
std::string newClassCode();
// A class code's six digits as the slips and the store write it ("731 204").
std::string shownClassCode(const std::string& digits);
// The digits of what was typed for a code of `digits` digits, or nothing when it holds
// another count of them or a letter.
std::optional<std::string> codeDigits(std::string_view typed, std::size_t digits);

// A session's token as its cookie carries it (64 hexadecimal digits), the hash the
// store keeps of it, and the token of the forms shown in that session.
std::string newSessionToken();
std::string tokenHash(std::string_view token);
std::string formToken(std::string_view token);
// Compared in constant time.
bool sameSecret(std::string_view a, std::string_view b);

// Base64 (the standard alphabet, with padding) for bytes in JSON; nothing for a text
// that is not such.
std::string base64Of(std::string_view bytes);
std::optional<std::string> bytesOfBase64(std::string_view text);

}  // namespace tivelka
