// The built-in tables of zor::TranslationTable.
#ifndef ZOR_TRANSLATIONTABLES_H
#define ZOR_TRANSLATIONTABLES_H

namespace zor {

extern const unsigned char defaultAsciiTable[256];
extern const unsigned char defaultEbcdicTable[256];

} // namespace zor

#endif
