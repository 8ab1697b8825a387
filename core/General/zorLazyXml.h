// The names of libxml2 the library calls, found when first used (see
// zorLazyLibrary.h); its allocators are variables of the library.
#ifndef ZORLAZYXML_H
#define ZORLAZYXML_H

#include <libxml/encoding.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlversion.h>
#include <libxml/xmlwriter.h>

#include "zorLazyLibrary.h"

// Redirects libxml2's buffer, encoding and text writer calls to look-ups made on first use, so the
// library is loaded only once one of these names is evaluated. Functions and variables need
// different macros here, since a variable's address must be dereferenced before use.
#define xmlBufferContent VMR_LAZY_FUNCTION(LAZY_XML, xmlBufferContent)
#define xmlBufferCreate VMR_LAZY_FUNCTION(LAZY_XML, xmlBufferCreate)
#define xmlBufferFree VMR_LAZY_FUNCTION(LAZY_XML, xmlBufferFree)
#define xmlBufferLength VMR_LAZY_FUNCTION(LAZY_XML, xmlBufferLength)
#define xmlCharEncCloseFunc VMR_LAZY_FUNCTION(LAZY_XML, xmlCharEncCloseFunc)
#define xmlFindCharEncodingHandler VMR_LAZY_FUNCTION(LAZY_XML, xmlFindCharEncodingHandler)
// xmlFree is itself a variable holding a function pointer. Through VMR_LAZY_FUNCTION the name
// would be the address of that pointer, which cannot be called.
#define xmlFree VMR_LAZY_VARIABLE(LAZY_XML, xmlFree)
// Freeing the writer flushes it, so a memory buffer is complete afterwards; the buffer stays the
// caller's and needs its own xmlBufferFree.
#define xmlFreeTextWriter VMR_LAZY_FUNCTION(LAZY_XML, xmlFreeTextWriter)
#define xmlMalloc VMR_LAZY_VARIABLE(LAZY_XML, xmlMalloc)
#define xmlNewTextWriterMemory VMR_LAZY_FUNCTION(LAZY_XML, xmlNewTextWriterMemory)
#define xmlRealloc VMR_LAZY_VARIABLE(LAZY_XML, xmlRealloc)
#define xmlTextWriterEndElement VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterEndElement)
#define xmlTextWriterSetIndent VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterSetIndent)
#define xmlTextWriterSetIndentString VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterSetIndentString)
#define xmlTextWriterStartElement VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterStartElement)
#define xmlTextWriterWriteAttribute VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteAttribute)
#define xmlTextWriterWriteElement VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteElement)
#define xmlTextWriterWriteFormatElement VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteFormatElement)
#define xmlTextWriterWriteRaw VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteRaw)
#define xmlTextWriterWriteRawLen VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteRawLen)
#define xmlTextWriterWriteString VMR_LAZY_FUNCTION(LAZY_XML, xmlTextWriterWriteString)

#endif
