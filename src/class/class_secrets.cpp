#include "class/class_secrets.h"

#include <sodium.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tivelka {
namespace {

constexpr unsigned long long kHashPasses = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kHashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
constexpr unsigned kHashingsAtOnce = 2;
static_assert(kCodeSaltBytes == crypto_pwhash_SALTBYTES);

// At most kHashingsAtOnce hashings hold their memory at any moment.
class HashingSlots {
 public:
  void take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return busy_ < kHashingsAtOnce; });
    ++busy_;
  }
  void give() {
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  unsigned busy_ = 0;
};

HashingSlots& slots() {
  static HashingSlots instance;
  return instance;
}

class HashingSlot {
 public:
  HashingSlot() { slots().take(); }
  ~HashingSlot() { slots().give(); }
  HashingSlot(const HashingSlot&) = delete;
  HashingSlot& operator=(const HashingSlot&) = delete;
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
  HashingSlot slot;
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kHashPasses, kHashMemory,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return std::nullopt;
  return std::string(hash);
}

bool passwordMatches(const std::string& hash, std::string_view password) {
  HashingSlot slot;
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
  HashingSlot slot;
  if (crypto_pwhash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(), digits.data(),
                    digits.size(), reinterpret_cast<const unsigned char*>(salt.data()), kHashPasses,
                    kHashMemory, crypto_pwhash_ALG_ARGON2ID13) != 0)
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
