/*
 * Differs from the plain machine-code parser in the carriage-control table it loads and the
 * formatter it creates; the page-break test is the same machineCodeNewPage, called with the
 * unchanged line.
 */
#include "zorMMDSiemensMachineCodeDataParser.h"

#include "zorMMDFormatter.h"

zorMMDSiemensMachineCodeDataParser::zorMMDSiemensMachineCodeDataParser() { initCarriageControlValueArray(); }

zorMMDSiemensMachineCodeDataParser::~zorMMDSiemensMachineCodeDataParser() {}

void zorMMDSiemensMachineCodeDataParser::initCarriageControlValueArray() { setSiemensCarriageControlValues(); }

bool zorMMDSiemensMachineCodeDataParser::isNewPage(_zorDataLine* line) { return machineCodeNewPage(line); }

zorMMDFormatter* zorMMDSiemensMachineCodeDataParser::createFormatter()
{
    return new zorMMDSiemensMachineCodeFormatter();
}
