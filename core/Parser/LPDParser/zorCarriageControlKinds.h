// The carriage-control kinds of line data: each gives the base its
// carriage-control value table and its new-page decision. The kernel picks
// one by the carriage-control type of the spool file type.
//
//   zorASADataParser                 ASA characters; '1' opens a page
//   zorMachineCodeDataParser         IBM machine codes; X'8B' opens a page,
//                                    X'89' makes the next record open one
//   zorSiemensMachineCodeDataParser  Siemens machine codes; X'C1', X'81'
//   zorHexIDDataParser               a record starting with configured bytes
//   zorS1PDataParser                 never: the whole input is one page
//   zorSFDataParser                  the user script's answer per record
//
// Every kind answers false for a record without bytes.
#ifndef ZORCARRIAGECONTROLKINDS_H
#define ZORCARRIAGECONTROLKINDS_H

#include "zorDataParser.h"

class zorASADataParser : public zorDataParser {
public:
    zorASADataParser();
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;
};

// Machine codes act on the record itself (skip before printing) or on the
// record after it (skip after printing); the two Siemens and IBM code sets
// share the decision.
class zorMachineCodeDataParser : public zorDataParser {
public:
    zorMachineCodeDataParser();
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;
};

class zorSiemensMachineCodeDataParser : public zorDataParser {
public:
    zorSiemensMachineCodeDataParser();
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;
};

class zorHexIDDataParser : public zorDataParser {
public:
    // The bytes stay the caller's (the spool file type's) for the parser's life.
    zorHexIDDataParser(unsigned char* id, int length);
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;

private:
    unsigned char* idBytes; // not owned
    int idLength;
};

class zorS1PDataParser : public zorDataParser {
public:
    zorS1PDataParser();
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;
};

class zorSFDataParser : public zorDataParser {
public:
    zorSFDataParser();
    bool isNewPage(_zorDataLine* line) override;
    void initCarriageControlValueArray() override;
};

#endif
