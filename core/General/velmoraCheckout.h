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

#endif
