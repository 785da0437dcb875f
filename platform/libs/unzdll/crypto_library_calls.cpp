#include "platform/libs/unzdll/crypto_library_calls.hpp"

#include <dlfcn.h>

#include <mutex>

namespace quarno::ziplib {
namespace {

CryptoLibraryCalls calls;
const CryptoLibraryCalls* loaded = nullptr;
std::string load_problem;

template <typename Fn>
bool Bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (fn == nullptr) load_problem = std::string("the cryptography library lacks ") + name;
  return fn != nullptr;
}

void Load() {
  // Kept loaded: the zip library, loaded for the same entries, uses it too.
  void* handle = dlopen(QUARNO_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    load_problem = std::string("the cryptography library cannot be loaded: ") +
                   (why != nullptr ? why : QUARNO_LIBCRYPTO_SONAME);
    return;
  }
  CryptoLibraryCalls& c = calls;
  const bool bound =
      Bind(handle, "CRYPTO_memcmp", c.memcmp) && Bind(handle, "EVP_aes_128_ecb", c.aes_128_ecb) &&
      Bind(handle, "EVP_aes_192_ecb", c.aes_192_ecb) &&
      Bind(handle, "EVP_aes_256_ecb", c.aes_256_ecb) &&
      Bind(handle, "EVP_CIPHER_CTX_free", c.cipher_ctx_free) &&
      Bind(handle, "EVP_CIPHER_CTX_new", c.cipher_ctx_new) &&
      Bind(handle, "EVP_CIPHER_CTX_set_padding", c.cipher_ctx_set_padding) &&
      Bind(handle, "EVP_EncryptInit_ex", c.encrypt_init_ex) &&
      Bind(handle, "EVP_EncryptUpdate", c.encrypt_update) &&
      Bind(handle, "EVP_MAC_CTX_free", c.mac_ctx_free) &&
      Bind(handle, "EVP_MAC_CTX_new", c.mac_ctx_new) &&
      Bind(handle, "EVP_MAC_fetch", c.mac_fetch) && Bind(handle, "EVP_MAC_final", c.mac_final) &&
      Bind(handle, "EVP_MAC_free", c.mac_free) && Bind(handle, "EVP_MAC_init", c.mac_init) &&
      Bind(handle, "EVP_MAC_update", c.mac_update) &&
      Bind(handle, "OPENSSL_cleanse", c.cleanse) &&
      Bind(handle, "OSSL_PARAM_construct_end", c.param_construct_end) &&
      Bind(handle, "OSSL_PARAM_construct_utf8_string", c.param_construct_utf8_string) &&
      Bind(handle, "PKCS5_PBKDF2_HMAC_SHA1", c.pbkdf2_hmac_sha1);
  if (bound) loaded = &calls;
}

}  // namespace

const CryptoLibraryCalls* LoadCryptoLibrary(std::string& problem) {
  static std::once_flag once;
  std::call_once(once, Load);
  if (loaded == nullptr) problem = load_problem;
  return loaded;
}

const CryptoLibraryCalls& CryptoLibrary() { return calls; }

}  // namespace quarno::ziplib
