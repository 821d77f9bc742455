#include "class/class_secrets.h"

#include <sodium.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tivelka {
namespace {

// Argon2id's limits: a teacher's password at libsodium's interactive ones, a pupil's
// personal code at lighter ones of its own (about a tenth of the time), since twelve
// random digits and the sign-in throttle make its strength, not the hashing's cost.
struct HashCost {
  unsigned long long passes;
  std::size_t memory;
};
constexpr HashCost kPasswordCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
constexpr HashCost kCodeCost{2, std::size_t{8} << 20};
// The memory all hashings at once may hold: two passwords' worth, or sixteen codes'.
constexpr std::size_t kHashingMemory = 2 * kPasswordCost.memory;
static_assert(kCodeCost.memory <= kHashingMemory);
static_assert(kCodeSaltBytes == crypto_pwhash_SALTBYTES);

// The hashings running hold at most kHashingMemory between them; one that would go
// over it waits for memory to be given back, in the order they came, so that a
// stream of light hashings never keeps a heavy one waiting for good.
class HashingMemory {
 public:
  void take(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    const unsigned long long ticket = nextTicket_++;
    freed_.wait(lock, [&] { return ticket == serving_ && held_ + bytes <= kHashingMemory; });
    held_ += bytes;
    ++serving_;
    lock.unlock();
    freed_.notify_all();
  }
  void give(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      held_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t held_ = 0;
  unsigned long long nextTicket_ = 0;
  unsigned long long serving_ = 0;
};

HashingMemory& hashingMemory() {
  static HashingMemory instance;
  return instance;
}

class HashingSlot {
 public:
  explicit HashingSlot(std::size_t bytes) : bytes_(bytes) { hashingMemory().take(bytes_); }
  ~HashingSlot() { hashingMemory().give(bytes_); }
  HashingSlot(const HashingSlot&) = delete;
  HashingSlot& operator=(const HashingSlot&) = delete;

 private:
  std::size_t bytes_;
};

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

std::string randomDigits(std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + randombytes_uniform(10));
  return digits;
}

// The digits in groups of `group`, blank between.
std::string grouped(const std::string& digits, std::size_t group) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i % group == 0) text += ' ';
    text += digits[i];
  }
  return text;
}

}  // namespace

bool startSecrets() { return sodium_init() >= 0; }

std::optional<std::string> passwordHash(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  HashingSlot slot(kPasswordCost.memory);
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kPasswordCost.passes, kPasswordCost.memory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(hash);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
  HashingSlot slot(kPasswordCost.memory);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newCodeSalt() {
  std::string salt(crypto_pwhash_SALTBYTES, '\0');
  randombytes_buf(salt.data(), salt.size());
  return salt;
}

std::optional<std::string> personalCodeHash(std::string_view digits, const std::string& salt) {
  if (salt.size() != crypto_pwhash_SALTBYTES) return std::nullopt;
  std::string hash(kCodeHashBytes, '\0');
  HashingSlot slot(kCodeCost.memory);
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(), digits.data(),
                    digits.size(), reinterpret_cast<const unsigned char*>(salt.data()), kCodeCost.passes,
                    kCodeCost.memory, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return hash;
}

std::string newPersonalCode() { return grouped(randomDigits(kPersonalCodeDigits), 4); }
std::string newClassCode() { return shownClassCode(randomDigits(kClassCodeDigits)); }
std::string shownClassCode(const std::string& digits) { return grouped(digits, 3); }

std::optional<std::string> codeDigits(std::string_view typed, std::size_t digits) {
  std::string found;
  for (char c : typed) {
    if (c >= '0' && c <= '9') {
      found += c;
      if (found.size() > digits) return std::nullopt;
    } else if (c != ' ' && c != '-' && c != '.' && c != '\t') {
      return std::nullopt;
    }
  }
  if (found.size() != digits) return std::nullopt;
  return found;
}

std::string newSessionToken() {
  unsigned char token[kTokenBytes];
  randombytes_buf(token, sizeof token);
  return hex(token, sizeof token);
}

std::string tokenHash(std::string_view token) {
  std::string hash(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return hash;
}

std::string formToken(std::string_view token) {
  // A keyed hash of its own, so that the form's token tells nothing of the stored one.
  static constexpr unsigned char kFormKey[crypto_generichash_KEYBYTES] = "tivelka class form token";
  unsigned char hash[crypto_generichash_BYTES];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), kFormKey, sizeof kFormKey);
  return hex(hash, sizeof hash);
}

bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64Of(std::string_view bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kVariant);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::optional<std::string> bytesOfBase64(std::string_view text) {
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace tivelka
