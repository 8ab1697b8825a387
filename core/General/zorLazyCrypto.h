// The names of libcrypto the library calls, found when first used (see
// zorLazyLibrary.h); its headers come first, so that none of them is read
// after the names stand for their look-ups.
#ifndef ZORLAZYCRYPTO_H
#define ZORLAZYCRYPTO_H

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "zorLazyLibrary.h"

// Turns each listed libcrypto name into an expression that yields a typed pointer to the function,
// so code written against the OpenSSL headers keeps its usual form while its calls go through
// zorLazySymbol. The macros take no parameters, so a name works in a call and also as a callback
// value. The pointer's type comes from the header's declaration and the look-up string from the
// name itself. Evaluating a name can throw a zorException pointer before OpenSSL is entered. An
// OpenSSL function used without an entry here stays an ordinary link-time reference.
#define ASN1_INTEGER_get_int64 VMR_LAZY_FUNCTION(LAZY_CRYPTO, ASN1_INTEGER_get_int64)
#define ASN1_TYPE_unpack_sequence VMR_LAZY_FUNCTION(LAZY_CRYPTO, ASN1_TYPE_unpack_sequence)
// BIO_flush, BIO_get_mem_data and similar macros of the BIO header expand to BIO_ctrl where they
// are used, so this entry covers them too.
#define BIO_ctrl VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_ctrl)
#define BIO_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_free)
#define BIO_free_all VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_free_all)
#define BIO_new VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_new)
#define BIO_s_mem VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_s_mem)
#define BIO_write VMR_LAZY_FUNCTION(LAZY_CRYPTO, BIO_write)
#define ERR_clear_error VMR_LAZY_FUNCTION(LAZY_CRYPTO, ERR_clear_error)
// ERR_raise expands to ERR_new, ERR_set_debug and ERR_set_error together, so all three need an
// entry for it to bind lazily.
#define ERR_new VMR_LAZY_FUNCTION(LAZY_CRYPTO, ERR_new)
#define ERR_print_errors VMR_LAZY_FUNCTION(LAZY_CRYPTO, ERR_print_errors)
#define ERR_set_debug VMR_LAZY_FUNCTION(LAZY_CRYPTO, ERR_set_debug)
#define ERR_set_error VMR_LAZY_FUNCTION(LAZY_CRYPTO, ERR_set_error)
#define EVP_CIPHER_CTX_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_CIPHER_CTX_free)
#define EVP_CIPHER_CTX_new VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_CIPHER_CTX_new)
#define EVP_CipherFinal_ex VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_CipherFinal_ex)
#define EVP_CipherInit_ex VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_CipherInit_ex)
#define EVP_CipherUpdate VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_CipherUpdate)
#define EVP_PKEY_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_PKEY_free)
#define EVP_aes_256_cfb128 VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_aes_256_cfb128)
#define EVP_sha512 VMR_LAZY_FUNCTION(LAZY_CRYPTO, EVP_sha512)
#define OBJ_obj2nid VMR_LAZY_FUNCTION(LAZY_CRYPTO, OBJ_obj2nid)
#define OPENSSL_cleanse VMR_LAZY_FUNCTION(LAZY_CRYPTO, OPENSSL_cleanse)
#define OPENSSL_init_crypto VMR_LAZY_FUNCTION(LAZY_CRYPTO, OPENSSL_init_crypto)
// The typed sk_ macros of OpenSSL 3, such as sk_PKCS7_num, expand to these untyped functions, so
// one entry serves stacks of different element types.
#define OPENSSL_sk_num VMR_LAZY_FUNCTION(LAZY_CRYPTO, OPENSSL_sk_num)
#define OPENSSL_sk_pop_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, OPENSSL_sk_pop_free)
#define OPENSSL_sk_value VMR_LAZY_FUNCTION(LAZY_CRYPTO, OPENSSL_sk_value)
#define OSSL_PROVIDER_load VMR_LAZY_FUNCTION(LAZY_CRYPTO, OSSL_PROVIDER_load)
#define OSSL_PROVIDER_unload VMR_LAZY_FUNCTION(LAZY_CRYPTO, OSSL_PROVIDER_unload)
#define OpenSSL_version VMR_LAZY_FUNCTION(LAZY_CRYPTO, OpenSSL_version)
#define PBE2PARAM_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBE2PARAM_free)
// In OpenSSL 3 the _it names are functions that return the item template, hence VMR_LAZY_FUNCTION.
// ASN1_ITEM_rptr(PBE2PARAM) pastes this name together, and the result is expanded again.
#define PBE2PARAM_it VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBE2PARAM_it)
#define PBEPARAM_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBEPARAM_free)
#define PBEPARAM_it VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBEPARAM_it)
#define PBKDF2PARAM_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBKDF2PARAM_free)
#define PBKDF2PARAM_it VMR_LAZY_FUNCTION(LAZY_CRYPTO, PBKDF2PARAM_it)
#define PKCS12_SAFEBAG_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_SAFEBAG_free)
// By OpenSSL's get0 convention the result still belongs to the structure it came from and must not
// be freed on its own.
#define PKCS12_SAFEBAG_get0_pkcs8 VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_SAFEBAG_get0_pkcs8)
#define PKCS12_SAFEBAG_get0_safes VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_SAFEBAG_get0_safes)
#define PKCS12_SAFEBAG_get_nid VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_SAFEBAG_get_nid)
#define PKCS12_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_free)
#define PKCS12_get0_mac VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_get0_mac)
#define PKCS12_parse VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_parse)
#define PKCS12_unpack_authsafes VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_unpack_authsafes)
#define PKCS12_unpack_p7data VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_unpack_p7data)
#define PKCS12_unpack_p7encdata VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS12_unpack_p7encdata)
#define PKCS7_add_certificate VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_add_certificate)
#define PKCS7_content_new VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_content_new)
// PKCS7_set_detached is a macro over PKCS7_ctrl, so it binds through this entry.
#define PKCS7_ctrl VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_ctrl)
#define PKCS7_dataFinal VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_dataFinal)
#define PKCS7_dataInit VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_dataInit)
#define PKCS7_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_free)
#define PKCS7_new VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_new)
#define PKCS7_set_type VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_set_type)
#define PKCS7_sign_add_signer VMR_LAZY_FUNCTION(LAZY_CRYPTO, PKCS7_sign_add_signer)
#define X509_ALGOR_get0 VMR_LAZY_FUNCTION(LAZY_CRYPTO, X509_ALGOR_get0)
#define X509_SIG_get0 VMR_LAZY_FUNCTION(LAZY_CRYPTO, X509_SIG_get0)
#define X509_free VMR_LAZY_FUNCTION(LAZY_CRYPTO, X509_free)
#define d2i_PKCS12_fp VMR_LAZY_FUNCTION(LAZY_CRYPTO, d2i_PKCS12_fp)
#define i2d_PKCS7 VMR_LAZY_FUNCTION(LAZY_CRYPTO, i2d_PKCS7)

#endif
