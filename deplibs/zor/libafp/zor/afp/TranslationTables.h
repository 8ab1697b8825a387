// The built-in ASCII-to-EBCDIC table of zor::TranslationTable; the other
// direction is the core's zorUtils::getBuiltInASCIICodePage().
#ifndef ZOR_TRANSLATIONTABLES_H
#define ZOR_TRANSLATIONTABLES_H

namespace zor {

extern const unsigned char defaultEbcdicTable[256];

} // namespace zor

#endif
