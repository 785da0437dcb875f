/*
 * Keeps one table of libcrypto functions for the process. LoadCryptoLibrary fills it on the first
 * call and reports failure; CryptoLibrary returns the same table without loading, so its pointers
 * are null until a load has succeeded.
 */
#include "platform/libs/unzdll/crypto_library_calls.hpp"

#include "platform/libs/unzdll/loaded_library.hpp"

namespace quarno::ziplib {
namespace {

using CryptoLibraryFile = LoadedLibrary<CryptoLibraryCalls>;

// The chain stops at the first missing name, which becomes the reported problem. A pointer added
// to CryptoLibraryCalls needs a bind here too, or it stays null while the load still succeeds.
bool BindAll(CryptoLibraryFile::Binder& bind, CryptoLibraryCalls& c) {
  return bind("CRYPTO_memcmp", c.memcmp) && bind("EVP_aes_128_ecb", c.aes_128_ecb) &&
      bind("EVP_aes_192_ecb", c.aes_192_ecb) &&
      bind("EVP_aes_256_ecb", c.aes_256_ecb) &&
      bind("EVP_CIPHER_CTX_free", c.cipher_ctx_free) &&
      bind("EVP_CIPHER_CTX_new", c.cipher_ctx_new) &&
      bind("EVP_CIPHER_CTX_set_padding", c.cipher_ctx_set_padding) &&
      bind("EVP_EncryptInit_ex", c.encrypt_init_ex) &&
      bind("EVP_EncryptUpdate", c.encrypt_update) &&
      bind("EVP_MAC_CTX_free", c.mac_ctx_free) &&
      bind("EVP_MAC_CTX_new", c.mac_ctx_new) &&
      bind("EVP_MAC_fetch", c.mac_fetch) && bind("EVP_MAC_final", c.mac_final) &&
      bind("EVP_MAC_free", c.mac_free) && bind("EVP_MAC_init", c.mac_init) &&
      bind("EVP_MAC_update", c.mac_update) &&
      bind("OPENSSL_cleanse", c.cleanse) &&
      bind("OSSL_PARAM_construct_end", c.param_construct_end) &&
      bind("OSSL_PARAM_construct_utf8_string", c.param_construct_utf8_string) &&
      bind("PKCS5_PBKDF2_HMAC_SHA1", c.pbkdf2_hmac_sha1);
}

CryptoLibraryFile library(QUARNO_LIBCRYPTO_SONAME, "the cryptography library", BindAll);

}  // namespace

const CryptoLibraryCalls* LoadCryptoLibrary(std::string& problem) {
  return library.Load(problem);
}

const CryptoLibraryCalls& CryptoLibrary() { return library.calls(); }

}  // namespace quarno::ziplib
