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
