// zorXPDF: the PDF engine's plain functions that sources without the
// engine's headers may call: its version, the library's start and end
// marks and the names of its message categories.
#ifndef ZORXPDF_H
#define ZORXPDF_H

// The linked engine's release ("22.12.0").
const char* xpdf_getVersion();
// On the first call, and on the first after xpdf_finalizeLibrary: removes
// any installed error callback (the engine then prints its messages
// itself) and marks the library started; otherwise nothing.
void xpdf_initializeLibrary();
// Clears the mark; an installed callback stays.
void xpdf_finalizeLibrary();
// "Syntax Warning" ... "Internal Error" for the categories 0 to 7; the empty
// text for any other value.
const char* xpdf_getErrorCategoryName(int category);

#endif
