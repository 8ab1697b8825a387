#include "zorLinkedList.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"

// Misuse of a list by position is reported, never fatal: the console text
// (unless QuietMode is on) and then the log text (when the log's level mask
// has bit 1). The two texts differ slightly for the end-of-list insert; both
// are kept as they are, since log readers and console scrapers match them.
void zorLinkedListWarn(zorLinkedListWarning kind, int position)
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* ini = pool->getIni();
    if (ini == nullptr || !ini->isQuiet()) {
        switch (kind) {
        case ZOR_LIST_WARN_INSERT_INVALID_INDEX:
            fprintf(pSTDERR, "Warning! Invalid Index: %d \n", position);
            break;
        case ZOR_LIST_WARN_INSERT_EMPTY_LIST:
            fprintf(pSTDERR,
                    "Warning! Pos: %d out of bounds. List is empty. Adding at the beginning of the list...\n",
                    position);
            break;
        case ZOR_LIST_WARN_INSERT_AT_END:
            fprintf(pSTDERR, "Warning! Pos - %d  out of bounds. Adding at the end of the list...\n", position);
            break;
        case ZOR_LIST_WARN_REMOVE_INVALID_POS:
            fprintf(pSTDERR, "%s\n", "Warning! Invalid element position to delete!");
            break;
        case ZOR_LIST_WARN_REMOVE_EMPTY_LIST:
            fprintf(pSTDERR, "%s\n", "Warning! No element to delete from the list!");
            break;
        }
    }
    zorLogStream* log = pool->getLogStream();
    if (log == nullptr || (log->logLevel & 0x2) == 0)
        return;
    switch (kind) {
    case ZOR_LIST_WARN_INSERT_INVALID_INDEX:
        log->logInfo("Warning! Invalid Index: %d", position);
        break;
    case ZOR_LIST_WARN_INSERT_EMPTY_LIST:
        log->logInfo("Warning! Pos: %d out of bounds. List is empty. Adding at the beginning of the list...\n",
                     position);
        break;
    case ZOR_LIST_WARN_INSERT_AT_END:
        log->logInfo("Warning! Pos: %d out of bounds. Adding at the end of the list...\n", position);
        break;
    case ZOR_LIST_WARN_REMOVE_INVALID_POS:
        log->logInfo("Warning! Invalid element position to delete!");
        break;
    case ZOR_LIST_WARN_REMOVE_EMPTY_LIST:
        log->logInfo("Warning! No element to delete from the list!");
        break;
    }
}
