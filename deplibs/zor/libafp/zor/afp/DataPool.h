// The process-wide state of the AFP writer library: the data pool with the
// ASCII/EBCDIC translation table, the output profile (compliance level and
// switches) and the logger composition; and the library's start and stop.
#ifndef ZOR_DATAPOOL_H
#define ZOR_DATAPOOL_H

#include "Writable.h"

namespace zor {

class Logger;
class LoggerComposition;

class TranslationTable : public Object {
public:
    // Code page 500 against ISO 8859-1, active CPGID 500.
    TranslationTable();
    ~TranslationTable() override;

    void initialize();
    void finalize() {}
    void setActiveCPGID(int cpgid) { activeCPGID = cpgid; }
    int getActiveCPGID() const { return activeCPGID; }
    // For 1 to 255 bytes: every entry becomes the blank (0x20, 0x40), then
    // the bytes replace the first entries. Other lengths change nothing.
    void fillASCIITable(const char* data, int length);
    void fillEBCDICTable(const char* data, int length);
    // In place; null (and nothing changed) for null bytes or a length below 1.
    char* asciiToEBCDIC(char* bytes, int length) const;
    char* ebcdicToASCII(char* bytes, int length) const;

private:
    unsigned char asciiTable[256];  // indexed by EBCDIC, gives ASCII
    unsigned char ebcdicTable[256]; // indexed by ASCII, gives EBCDIC
    int activeCPGID;
};

class Profile {
public:
    virtual ~Profile() = default;
};

class OutputProfile : public Profile {
public:
    // 2 MO:DCA-P, 3 MO:DCA IS/1, 4 MO:DCA IS/2; 0 (unset) writes as 2.
    enum eComplianceLevel : int { LEVEL_UNSET = 0, MODCA_P = 2, MODCA_IS1 = 3, MODCA_IS2 = 4 };

    void setActiveComplianceLevel(eComplianceLevel level) { complianceLevel = level; }
    eComplianceLevel getActiveComplianceLevel() const { return complianceLevel; }
    void setForcePTIValueControlEnabled(bool on) { forcePTIValueControl = on; }
    bool isForcePTIValueControlEnabled() const { return forcePTIValueControl; }
    void setSOCAColorEnabled(bool on) { socaColor = on; }
    bool isSOCAColorEnabled() const { return socaColor; }
    void setAllowFullRangeOfColorsForPTOCA(bool on) { fullRangePTOCA = on; }
    bool isAllowFullRangeOfColorsForPTOCA() const { return fullRangePTOCA; }
    void setAllowFullRangeOfColorsForGOCA(bool on) { fullRangeGOCA = on; }
    bool isAllowFullRangeOfColorsForGOCA() const { return fullRangeGOCA; }

private:
    eComplianceLevel complianceLevel = LEVEL_UNSET;
    bool forcePTIValueControl = false;
    bool socaColor = true;
    bool fullRangePTOCA = false;
    bool fullRangeGOCA = false;
};

class DataPool : public Object {
public:
    static DataPool* getSingleton();
    static void deleteSingleton();
    static DataPool* pmSingletonThe;

    ~DataPool() override;

    LoggerComposition* getLoggerComposition();
    TranslationTable* getTranslationTable();
    OutputProfile* getOutputProfile();
    // The pool owns what it is given and deletes what it held.
    void setLoggerComposition(LoggerComposition* composition);
    void setTranslationTable(TranslationTable* table);
    // Type 1 becomes the console logger, type 2 the file logger; the pool
    // does not own loggers.
    void attachLogger(Logger* logger);
    static bool isInstanceCreated(LoggerComposition* composition) { return composition != nullptr; }
    static void deleteInstance(LoggerComposition* composition);

private:
    DataPool() = default;
    LoggerComposition* composition = nullptr;
    TranslationTable* table = nullptr;
    OutputProfile* profile = nullptr;
};

// The level the writers that differ by level read; LEVEL_UNSET before the
// AFP output sets one.
OutputProfile::eComplianceLevel activeComplianceLevel();
// The active level is MO:DCA IS/2.
bool levelIsIS2();
// The active level is MO:DCA IS/1 or IS/2.
bool levelAtLeastIS1();

extern const char* const sAFPLibVersion;
const char* getVersion();
const char* getVersionAll();

} // namespace zor

#endif
