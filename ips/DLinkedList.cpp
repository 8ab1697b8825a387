#include "DLinkedList.h"

#include <cstdio>

namespace de {
namespace tovi {
namespace utils {

char* dLinkedListPositionMessage(int position)
{
    // The catcher reads the text after the throw and does not free it.
    static char message[64];
    std::snprintf(message, sizeof message, "Warning! Invalid element position (%d) to delete",
                  position);
    return message;
}

} // namespace utils
} // namespace tovi
} // namespace de
