// The document reader slot of the check-out family: the caller's reader (or
// the default one, which reads the file named by the id) supplies the
// documents that a check-out stream delivers one after another.
#ifndef VELMORACHECKOUT_H
#define VELMORACHECKOUT_H

#include "velmora.h"

// The installed reader's document for the id; installs the default reader
// first when the slot is empty. Null when the document cannot be supplied.
// The record, its buffer and its list nodes are malloc'd and pass to the
// library.
vmrDocument* invokeDocumentReaderCallback(char* id);

// The default reader: the id is a file path; the whole file becomes the
// document's buffer. Prints its own error line and returns null for an
// empty, missing or unreadable file.
vmrDocument* _vmr_defaultDocumentReaderMem(char* path);

// ---- the check-out family ----
// Initialisation (INI file, product type; the default reader when the slot
// is empty) and cleaning (which also empties the reader slot, so a reader
// passed to one call is never used by a later one).
int initCheckOut();
int cleanCheckOut();
// All documents of the ids read as one input, the merged output written
// under output: its folder becomes the output path, its name without the
// extension the literal file name, its extension the file extension.
// 0, 2 (unsupported objects skipped) or minus an error code.
int build2file(vmrFilenameList* ids, char* output);
// Each document transformed from its own buffer, the outputs merged into
// one buffer (malloc'd, the caller's). *output and *outputLength are null
// and 0 unless the run succeeds.
int build2mem(vmrFilenameList* ids, char** output, long* outputLength);
// The two document loops; each gives the unsupported-object count.
int mergedCheckoutProcess(vmrFilenameList* ids);
int checkoutProcess(vmrFilenameList* ids);

#endif
