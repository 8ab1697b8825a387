// Names taken from input made fit to be file names.
#ifndef ZORPLAINNAME_H
#define ZORPLAINNAME_H

#include <string>

// One file name inside a folder from a name of the input: letters, digits
// and the characters of keep stay, every other byte becomes '_', and so
// does a '.' right after a '.', so that no path separator and no ".." is
// left.
std::string zorPlainName(const char* text, const char* keep);

#endif
