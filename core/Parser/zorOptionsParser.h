// zorOptionsParser: turns the arguments of the command-line entry into
// settings of the option model and the list of input files. Words: "-flag",
// "-name:value" (the value may hold further ':') and input file names. Names
// and flags compare without regard to case. It also prints the usage text and,
// on request, an encrypted password.
#ifndef ZOROPTIONSPARSER_H
#define ZOROPTIONSPARSER_H

#include "zorParser.h"

class zorIni;

class zorOptionsParser : public zorParser {
public:
    // Results of parse and of the single option calls.
    enum {
        RESULT_OK = 0,
        RESULT_NULL = -1,
        RESULT_HELP = -2,          // usage shown, or unknown value option
        RESULT_VERSION = -3,
        RESULT_VERSION_ALL = -4,
        RESULT_STOP = -5           // unknown flag, or encrypted password printed
    };

    // Keeps the caller's argument array (not copied); argument 0 is the program.
    zorOptionsParser(int argc, char** argv);
    ~zorOptionsParser() override;

    void* open() override { return nullptr; }
    int getType() override { return 2; }

    // INI file name and folder, developer test, feature switch lists and the
    // transformation profile, taken before the INI file is read; also records
    // the arguments (secrets masked) for messages and statistics. Returns 0.
    long parsePrimaryConfigOptions();
    // Applies every argument in order; 0, or the first negative result.
    int parse();
    // Applies the flags of the arguments only; the first negative result or 0.
    int processForFlagOptions();
    int setFlagOption(const char* flag);
    int setAttributeOption(const char* body, int valuePosition);
    int addInputFilename(const char* name);
    void printEncryptedPassword(const char* plainPassword);
    void usage();

private:
    int setNumberOption(const char* name, const char* value, bool& known);
    void reportUnknown(const char* body);

    int argc;
    char** argv;
    zorIni* ini;
};

#endif
