// zorIni: the option model of a run. One record holds every setting with its
// default and typed accessors, plus the bookkeeping of which settings the user
// gave and which INI sections were read. The registry creates exactly one per
// exported API call (constructor, then initialize()) and deletes it at the end.
#ifndef ZORINI_H
#define ZORINI_H

#include <cstdint>

template <class T> class zorLinkedList;
class zorLogicalLocation;
class zorSpoolFileType;

class zorIni {
public:
    // Developer test level: MUST stay the first member. Callers (AFP font
    // blocks, resources) read it directly; bit 0 switches trace lines on.
    unsigned short devTestLevel;

    zorIni();
    ~zorIni();
    zorIni(const zorIni&) = delete;
    zorIni& operator=(const zorIni&) = delete;

    void initialize();

    // ---- core accessors (grown in place) ----
    bool isQuiet() const { return quiet; }
    void setQuiet(bool b) { quiet = b; }
    bool isQuiet2() const { return quiet2; }
    void setQuiet2(bool b) { quiet2 = b; }
    unsigned short getExceptionLogLevel() const { return exceptionLogLevel; }
    char* getLogLevel() const { return logLevel; }
    void setLogLevel(const char* value);
    char* getLogPath() const { return logPath; }
    void setLogPath(const char* value);
    bool isCustomer(const char* name) const;
    char* getPrivateKey() const { return privateKey; }
    void setPrivateKey(const char* value);
    uint64_t getOutputFormat() const { return outputFormat; }
    void setOutputFormat(uint64_t code) { outputFormat = code; }
    uint64_t getInputFormat() const { return inputFormat; }
    void setInputFormat(uint64_t code) { inputFormat = code; }
    bool isDefault(unsigned bits) const { return (userDefinedBits & bits) == 0; }
    void setUserDefinedIniAttributeFlag(unsigned bits) { userDefinedBits |= bits; }
    void resetUserDefinedIniAttributeFlag(unsigned bits) { userDefinedBits &= ~bits; }
    bool isSectionLoaded(unsigned bits) const { return (sectionLoadedBits & bits) != 0; }
    void addSectionLoaded(unsigned bits) { sectionLoadedBits |= bits; }
    char* getDefaultAFPCodePage() const { return defaultAFPCodePage; }
    void setDefaultAFPCodePage(const char* value);
    char* getOutputFilePath() const { return outputFilePath; }
    zorSpoolFileType* getSpoolFileType() const { return spoolFileType; }

    char* getCharSetExtension() const { return charSetExtension; }
    char* getCodePageExtension() const { return codePageExtension; }
    char* getCodedFontExtension() const { return codedFontExtension; }
    char* getFormDefExtension() const { return formDefExtension; }
    char* getOverLayExtension() const { return overlayExtension; }
    char* getPageSegExtension() const { return pageSegExtension; }

    // Common text setter: frees the old text, strips one pair of surrounding
    // double quotes and returns a new copy with `extra` spare bytes.
    static char* setMutator(char* old, const char* value, int extra);

private:
    unsigned userDefinedBits;
    unsigned sectionLoadedBits;
    bool quiet;
    bool quiet2;
    unsigned short exceptionLogLevel;
    char* logLevel;
    char* logPath;
    char* privateKey;
    uint64_t outputFormat;
    uint64_t inputFormat;
    char* defaultAFPCodePage;
    char* outputFilePath;
    zorSpoolFileType* spoolFileType;
    char* charSetExtension;
    char* codePageExtension;
    char* codedFontExtension;
    char* formDefExtension;
    char* overlayExtension;
    char* pageSegExtension;
};

#endif
