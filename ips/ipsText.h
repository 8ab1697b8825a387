// The getter side of the owned texts of this folder: the characters of a
// held text, or null when none is held.
#ifndef IPSTEXT_H
#define IPSTEXT_H

#include "zorString.h"

namespace de {
namespace tovi {
namespace ips {

inline char* textOf(const zorString* s)
{
    return s != nullptr ? s->getValue() : nullptr;
}

} // namespace ips
} // namespace tovi
} // namespace de

#endif
