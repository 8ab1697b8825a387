/*
 * Password and version functions of the exported interface (first shape;
 * their declarations belong with the public header velmora.h).
 */
#ifndef VELMORAPASSWORD_H
#define VELMORAPASSWORD_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The password encrypted with the library's AES-256 key in CFB-128 mode, as
 * upper-case hexadecimal text in groups ("XXXXXXXX-XXXXXXXXX..."); a new
 * array the caller frees with delete[]. Null for null or when no cipher is
 * available.
 */
char* velmora_encryptPassword(char* plain);
/* The plain password of such a text (a new array, delete[]), or null. */
char* velmora_decryptPassword(char* encrypted);
/* The versions of the library and its components, one per line. */
const char* velmora_getVersionAll(void);

#ifdef __cplusplus
}
#endif

#endif
