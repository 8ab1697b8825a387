// The check-in family: every output document of a run is handed to the
// installed document writer with its index entries, user data and
// properties (the writer slot is in zorDocumentWriter.h).
#ifndef VELMORACHECKIN_H
#define VELMORACHECKIN_H

#include "velmora.h"

// Initialisation (INI file, product type; the default writer when the slot
// is empty) and cleaning; the writer stays installed.
int initCheckIn();
int cleanCheckIn();
// One input file (wildcards allowed) transformed in check-in mode: 0, 2
// (unsupported objects skipped) or minus an error code.
int parse(char* file);
// The file loop over the run's input names; the unsupported-object count
// of the first file that had any.
int checkinProcess();

#endif
