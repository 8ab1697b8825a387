#ifndef ZORMESSAGETABLE_H
#define ZORMESSAGETABLE_H

// Row counts of the numbered message tables. The tables themselves are
// exported data declared in the public header.

#include "velmora.h"

enum
{
    ZOR_ERROR_MSG_COUNT = 238,  // achErrorMsg
    ZOR_WARN_MSG_COUNT = 155,   // achWarnMsg
    ZOR_INFO_MSG_COUNT = 200,   // achInfoMsg
    ZOR_RZIL_MSG_COUNT = 38     // RZILErrorMsg
};

#endif
