/*
 * Supplies the ASA choices the mixed-mode parser asks for through virtual calls: the table of
 * control values, the new-page test and the formatter.
 */
#include "zorMMDASADataParser.h"

#include "zorMMDFormatter.h"

zorMMDASADataParser::zorMMDASADataParser() { initCarriageControlValueArray(); }

zorMMDASADataParser::~zorMMDASADataParser() {}

void zorMMDASADataParser::initCarriageControlValueArray() { setASACarriageControlValues(); }

bool zorMMDASADataParser::isNewPage(_zorDataLine* line) { return asaNewPage(line); }

zorMMDFormatter* zorMMDASADataParser::createFormatter() { return new zorMMDASAFormatter(); }
