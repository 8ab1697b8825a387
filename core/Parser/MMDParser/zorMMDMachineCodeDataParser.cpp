/*
 * Ties the mixed-mode parser to machine carriage controls: the constructor loads their code table,
 * pages break by the machine-code rule, and createFormatter makes the matching formatter.
 */
#include "zorMMDMachineCodeDataParser.h"

#include "zorMMDFormatter.h"

zorMMDMachineCodeDataParser::zorMMDMachineCodeDataParser() { initCarriageControlValueArray(); }

zorMMDMachineCodeDataParser::~zorMMDMachineCodeDataParser() {}

void zorMMDMachineCodeDataParser::initCarriageControlValueArray() { setMachineCodeCarriageControlValues(); }

bool zorMMDMachineCodeDataParser::isNewPage(_zorDataLine* line) { return machineCodeNewPage(line); }

zorMMDFormatter* zorMMDMachineCodeDataParser::createFormatter() { return new zorMMDMachineCodeFormatter(); }
