// The document writer slot of check-in runs: every finished output document
// is handed to the installed writer, which from then on owns its buffer.
// Without an installed writer the default writer is put in at the first
// hand-over: it writes the document and its ".idx", "_<id>.dat" and ".prop"
// files beside the output name.
#ifndef ZORDOCUMENTWRITER_H
#define ZORDOCUMENTWRITER_H

#include "velmora.h"

// vmrDocumentWriter and velmora_setDocumentWriter are declared in velmora.h.

// Puts in the default writer when the slot is empty, then calls the
// installed writer with the document; its result.
int invokeDocumentWriterCallback(vmrDocument* document);
// The installed writer, or null.
vmrDocumentWriter getDocumentWriter();
// 0, -1 for no document, -2 to -4 for a file that cannot be written.
int _defaultDocumentWriterMem(vmrDocument* document);

#endif
