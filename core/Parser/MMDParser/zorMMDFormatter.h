// zorMMDFormatter: lays the print lines of mixed-mode data out on a page by
// the line descriptors (LND) of the active data map. Each record starts at
// the LND the previous record left as base, moves along the skip and space
// chains as its carriage control asks, and becomes one text object per LND
// it passes through (an LND can hand the same record on to its next reuse
// LND), in the LND's font or the one the table reference character selects.
//
// The three kinds differ in how they decode the carriage-control byte and
// when spacing takes effect: ASA codes act before printing, machine codes
// after printing move the base for the next record, Siemens codes after
// printing move before the record is placed.
#ifndef ZORMMDFORMATTER_H
#define ZORMMDFORMATTER_H

#include <cstdint>
#include <vector>

#include "zorDataLine.h"
#include "zorFormatter.h"
#include "zorGraphicObject.h"

class zorCodePage;
class zorMMDPage;
class zorMappedRes;

namespace zor {
namespace afp {
class DataMap;
class LineDescriptor;
}
}

class zorMMDFormatter : public zorFormatter {
public:
    // Log mask bits of the line messages and of the detailed trace.
    static const uint32_t LINE_LOG_BITS = 0x10F;
    static const uint32_t DETAIL_LOG_BITS = 0x0800EFFF;
    static const int FONT_CACHE_SIZE = 256;

    zorMMDFormatter();
    ~zorMMDFormatter() override;

    int format() override { return -1; }
    // 1 when the record is placed, -1 when not.
    virtual int format(_zorDataLine* line);
    // Decodes a carriage-control byte of the kind; the outputs start false
    // or 0.
    virtual void getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space, bool* immediate, int* channel,
                                         int* spaceCount) = 0;
    int getCurrentYPosition() const { return currentBaseline; }

    void initialize();
    void initNewPage();
    void initCarriageControlValueArray(const _zorCarriageControlValue* values, int count);
    void setActivePage(zorMMDPage* page);
    zorMMDPage* getActivePage() const { return activePage; }
    void setActiveDataMap(zor::afp::DataMap* map);
    zor::afp::DataMap* getActiveDataMap() const { return activeDataMap; }
    void setNextLineDescriptorNr(int n) { nextLND = n; }
    int getNextLineDescriptorNr() const { return static_cast<int>(nextLND); }
    void setASCIIData(bool b) { ascii = b; }
    bool isASCIIData() const { return ascii; }
    void setLineHasTRC(bool b) { trc = b; }
    void setCodePageRef(zorCodePage* cp) { codePage = cp; }
    zorCodePage* getCodePageRef() const { return codePage; }
    void cleanupMappedResources();

    // Moves to a new current LND: 1 with one, -1 when none is found.
    int skipToNewLND(int channel, int lnd, bool retry);
    int spaceToNewLND(int spaceCount, int lnd);

    static int getAngleInDegress(unsigned short orientation);
    // The bytes the descriptor selects, in text (its data length and a zero
    // byte, zero-filled): the data map's fixed data from the data start, or
    // the record's bytes from the data start after its carriage control
    // (and TRC), as many as it holds. The count, or -1 (logged) when the
    // start lies past the data or the data map has no fixed data.
    static long selectData(zor::afp::DataMap* map, zor::afp::LineDescriptor* lnd, const _zorDataLine* line, bool trc,
                           std::vector<unsigned char>& text);

protected:
    // How a kind moves for the first LND of a record.
    enum SpacingMode { SPACE_BEFORE_ONLY, SPACE_AFTER_MOVES_BASE, SPACE_AFTER_MOVES_FIRST };
    virtual SpacingMode spacingMode() const = 0;
    unsigned char command(int index) const { return ccValues[index].code; }
    // The command index in [from, to] whose code is `code`, or -1.
    int findCommand(unsigned char code, int from, int to) const;
    // Skips to a channel before printing, else after printing.
    void decodeSkip(unsigned char code, bool* skip, bool* immediate, int* channel) const;

private:
    zorMappedRes* getMappedRes(unsigned short flags, unsigned char trcByte);
    void logFont(unsigned char localId, bool fromTRC, unsigned char trcByte, zorMappedRes* font);
    void createAndAddText(zorMappedRes* font, unsigned short flags, int x, int y, unsigned short iAxis,
                          unsigned short bAxis);
    void addResources(int x, int y);
    // Moves the base one space step after printing; logs what it did.
    void spaceBase(int spaceCount, int from);

    _zorCarriageControlValue ccValues[CC_END];
    zorMMDPage* activePage;
    _zorDataLine* currentLine;
    bool ascii;
    bool trc;
    unsigned char lastLoggedFont;
    unsigned int nextLND;
    zor::afp::DataMap* activeDataMap;
    zor::afp::LineDescriptor* currentLND;
    zorMappedRes* fontCache[FONT_CACHE_SIZE];
    int32_t currentBaseline;
    int32_t baseBaseline;
    zorCodePage* codePage;
};

class zorMMDASAFormatter : public zorMMDFormatter {
public:
    int getType() override { return 1; }
    void getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space, bool* immediate, int* channel,
                                 int* spaceCount) override;

protected:
    SpacingMode spacingMode() const override { return SPACE_BEFORE_ONLY; }
};

class zorMMDMachineCodeFormatter : public zorMMDFormatter {
public:
    int getType() override { return 2; }
    void getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space, bool* immediate, int* channel,
                                 int* spaceCount) override;

protected:
    SpacingMode spacingMode() const override { return SPACE_AFTER_MOVES_BASE; }
};

class zorMMDSiemensMachineCodeFormatter : public zorMMDFormatter {
public:
    int getType() override { return 3; }
    void getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space, bool* immediate, int* channel,
                                 int* spaceCount) override;

protected:
    SpacingMode spacingMode() const override { return SPACE_AFTER_MOVES_FIRST; }
};

#endif
