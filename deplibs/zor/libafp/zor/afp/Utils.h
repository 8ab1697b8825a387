// Static text helpers of the AFP writer library.
#ifndef ZOR_UTILS_H
#define ZOR_UTILS_H

#include "Writable.h"

namespace zor {

class String : public Object {
public:
    // Where pattern first occurs in text, or null. Null arguments and an
    // empty text give null, an empty pattern gives text. Without
    // caseSensitive both are compared in lower case.
    static const char* subString(const char* text, const char* pattern, bool caseSensitive);
};

class Utils : public Object {
public:
    // Replaces an owned text: frees old (new[]) and returns a new[] copy of
    // the first length bytes of source (the whole text for 0), or null for
    // a null source. A negative length frees nothing and returns null.
    static char* setMutator(char* old, const char* source, int length);
    static bool deleteFile(const char* path);
};

} // namespace zor

#endif
