// The calls this library makes into the cryptography library, bound when the first
// AES entry needs them. Most archives hold none, and loading that library with
// this one cost more than half of testing a small archive.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <string>

namespace quarno::ziplib {

struct CryptoLibraryCalls {
  decltype(&::CRYPTO_memcmp) memcmp;
  decltype(&::EVP_aes_128_ecb) aes_128_ecb;
  decltype(&::EVP_aes_192_ecb) aes_192_ecb;
  decltype(&::EVP_aes_256_ecb) aes_256_ecb;
  decltype(&::EVP_CIPHER_CTX_free) cipher_ctx_free;
  decltype(&::EVP_CIPHER_CTX_new) cipher_ctx_new;
  decltype(&::EVP_CIPHER_CTX_set_padding) cipher_ctx_set_padding;
  decltype(&::EVP_EncryptInit_ex) encrypt_init_ex;
  decltype(&::EVP_EncryptUpdate) encrypt_update;
  decltype(&::EVP_MAC_CTX_free) mac_ctx_free;
  decltype(&::EVP_MAC_CTX_new) mac_ctx_new;
  decltype(&::EVP_MAC_fetch) mac_fetch;
  decltype(&::EVP_MAC_final) mac_final;
  decltype(&::EVP_MAC_free) mac_free;
  decltype(&::EVP_MAC_init) mac_init;
  decltype(&::EVP_MAC_update) mac_update;
  decltype(&::OPENSSL_cleanse) cleanse;
  decltype(&::OSSL_PARAM_construct_end) param_construct_end;
  decltype(&::OSSL_PARAM_construct_utf8_string) param_construct_utf8_string;
  decltype(&::PKCS5_PBKDF2_HMAC_SHA1) pbkdf2_hmac_sha1;
};

// The calls, the library loaded on the first request and kept for the process;
// nullptr when it cannot be loaded or lacks a call, with `problem` saying why.
const CryptoLibraryCalls* LoadCryptoLibrary(std::string& problem);

// The calls once LoadCryptoLibrary has given them (for code that only runs on
// objects the library made).
const CryptoLibraryCalls& CryptoLibrary();

}  // namespace quarno::ziplib
