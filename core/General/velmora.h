#ifndef VELMORA_H
#define VELMORA_H

/*
 * Public C interface of the Velmora transformation library (libvmrsdk50).
 * Everything a caller of the library may use is declared here with C linkage.
 */

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The library's console stream. Every console message and warning of the
 * library is written to it with printf formatting. It is standard error from
 * load time; console redirection points it at a file and back. It is never
 * null. Being plain data, a host (or a test) may point it at a stream of its
 * own, provided it restores it before that stream is closed.
 */
extern FILE* pSTDERR;

/*
 * A list of input file names or document ids (vmrFilenameList). A list made
 * by the library (zorUtils::getFilenameList) has its nodes allocated with
 * malloc and its names as new[] arrays; zorUtils::deleteFilenameList relies
 * on exactly that split. A list the caller passes in stays the caller's.
 */
typedef struct _vmr_NameElement {
    char* name;
    struct _vmr_NameElement* next;
} vmrFilenameList;

/*
 * ---- Documents of the check-in and check-out families ----
 *
 * A name/value list (vmrPropertyList): the attribute list of every run call,
 * a document's properties and, in a check-out run, a document's index list.
 */
typedef struct _vmr_AttributeKeyValue {
    char* name;
    char* value;
    struct _vmr_AttributeKeyValue* next;
} vmrPropertyList;

/* One user-data item of a document. */
typedef struct _vmr_UserDataElement {
    char* id;
    unsigned char* data;
    long length;
    struct _vmr_UserDataElement* next;
} vmrUserDataList;

/*
 * A document handed between the library and the caller's document reader or
 * writer. A record returned by a document reader, its buffer and the nodes
 * of its index and user-data lists must be allocated with malloc: the library
 * releases them with free once the document has been read. The name, the
 * texts the nodes point to and the properties list stay the reader's.
 */
typedef struct _vmr_DocumentObject {
    char* name;
    unsigned char* buffer;
    long length;
    struct _vmr_AttributeKeyValue* indexList;
    struct _vmr_UserDataElement* userDataList;
    struct _vmr_AttributeKeyValue* properties;
} vmrDocument;

/* Returns a new document for the id, or null when there is none. */
typedef vmrDocument* (*vmrDocumentReader)(char* id);

/* Installs the document reader (null empties the slot); returns the previous
 * one. Without a reader, documents are read from the file named by the id. */
vmrDocumentReader velmora_setDocumentReader(vmrDocumentReader reader);

/*
 * ---- Passwords and versions ----
 *
 * A password encrypted with the library's password cipher (AES-256 in CFB
 * mode with 128-bit feedback) as upper-case hexadecimal text in groups
 * ("XXXXXXXX-XXXXXXXXX-..."): a new array the caller frees with delete[].
 * Null for null or when no cipher is available.
 *
 * The cipher's key and initialisation vector are settings: the environment
 * variables VMR_PASSWORD_KEY (32 printable ASCII characters) and
 * VMR_PASSWORD_IV (16), read at every call. Unset, the built-in values are
 * used; a value of the wrong form is refused with a console warning and the
 * built-in value is used. Every component that reads a password must run
 * with the same values as the one that encrypted it.
 */
char* velmora_encryptPassword(char* plain);
/* The plain password of such a text (a new array, delete[]), or null. The
 * '-' separators, blanks and the case of the digits do not matter. */
char* velmora_decryptPassword(char* encrypted);
/* The versions of the library and its components, one per line. */
const char* velmora_getVersionAll(void);

/*
 * The numbered message tables. The row number is the message code: the
 * library reports an error to its caller as the negated row number of
 * achErrorMsg. Rows of the first three tables are printf formats beginning
 * with their letter and three-digit number ("E074: ..."); rows of
 * RZILErrorMsg ("RMnn: ...") are image-handling errors used unchanged.
 */
extern const char* const achErrorMsg[238];
extern const char* const achWarnMsg[155];
extern const char* const achInfoMsg[200];
extern const char* const RZILErrorMsg[38];

#ifdef __cplusplus
}
#endif

#endif
