#include "zorLinkedList.h"

#include "velmora.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"

namespace {
// Console and log text of each warning, by zorLinkedListWarning. The texts
// take the position where they have a %d. The two texts differ slightly for
// the end-of-list insert; both are kept as they are, since log readers and
// console scrapers match them.
struct ListWarning {
    const char* console;
    const char* log;
};
const ListWarning kListWarnings[] = {
    {"Warning! Invalid Index: %d \n", "Warning! Invalid Index: %d"},
    {"Warning! Pos: %d out of bounds. List is empty. Adding at the beginning of the list...\n",
     "Warning! Pos: %d out of bounds. List is empty. Adding at the beginning of the list...\n"},
    {"Warning! Pos - %d  out of bounds. Adding at the end of the list...\n",
     "Warning! Pos: %d out of bounds. Adding at the end of the list...\n"},
    {"Warning! Invalid element position to delete!\n", "Warning! Invalid element position to delete!"},
    {"Warning! No element to delete from the list!\n", "Warning! No element to delete from the list!"},
};
} // namespace

// Misuse of a list by position is reported, never fatal: the console text
// (unless QuietMode is on) and then the log text (when the log's level mask
// has bit 1).
void zorLinkedListWarn(zorLinkedListWarning kind, int position)
{
    const ListWarning& warning = kListWarnings[kind];
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, warning.console, position);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo(warning.log, position);
}
