/*
 * Places one print record at a time on the active page, by the line descriptors (LNDs) of the
 * active data map. A caller fills the carriage-control table and sets a data map and a page, then
 * calls format for each record. format has the kind's getSkipSpaceChannelCode decode byte 0, picks
 * the starting LND, and follows the reuse chain, adding a text object and included resources for
 * each LND. What carries over between records is the starting LND number, two baselines and a font
 * cache. Pages, maps and records are borrowed and not deleted here.
 */
#include "zorMMDFormatter.h"

#include <cstring>
#include <new>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "ResPageDefinition.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorIncludedRes.h"
#include "zorLogStream.h"
#include "zorMMDPage.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorUtils.h"

using zor::afp::DataMap;
using zor::afp::LineDescriptor;

namespace
{
zorLogStream* lineLog() { return zorGlobalDSPool::logWith(zorMMDFormatter::LINE_LOG_BITS); }

zorLogStream* formatterDetailLog() { return zorGlobalDSPool::logWith(zorMMDFormatter::DETAIL_LOG_BITS); }

// The chain-search trace is written only at the full developer mask.
zorLogStream* searchLog()
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    return log != nullptr && log->getLogLevel() == zorMMDFormatter::DETAIL_LOG_BITS ? log : nullptr;
}
} // namespace

zorMMDFormatter::zorMMDFormatter() { initialize(); }

zorMMDFormatter::~zorMMDFormatter() {}

void zorMMDFormatter::initialize()
{
    // Code 0 marks an undefined entry, so findCommand matches nothing until
    // initCarriageControlValueArray has filled the table.
    for (_zorCarriageControlValue& v : ccValues)
        v.code = 0;
    activePage = nullptr;
    currentLine = nullptr;
    ascii = false;
    trc = false;
    activeDataMap = nullptr;
    currentLND = nullptr;
    codePage = nullptr;
    initNewPage();
}

// Restarts the layout at LND 1 and baseline 0. The active data map and the carriage-control table
// are left alone, so a map once set stays in force on the pages that follow.
void zorMMDFormatter::initNewPage()
{
    nextLND = 1;
    currentBaseline = 0;
    baseBaseline = 0;
    lastLoggedFont = 0xFF;
    cleanupMappedResources();
}

// Forgets the pointers without deleting anything, because the fonts were handed to the page
// through addMappedRes. It has to run on a page change, as a cached font is registered with the
// old page only, and on a map change, as the same local id may then mean another font.
void zorMMDFormatter::cleanupMappedResources()
{
    for (zorMappedRes*& f : fontCache)
        f = nullptr;
}

// Overwrites the first count entries, cut at CC_END so that a longer input cannot run past the
// table. Entries beyond count keep their earlier values, and a null pointer changes nothing.
void zorMMDFormatter::initCarriageControlValueArray(const _zorCarriageControlValue* values, int count)
{
    if (values == nullptr)
        return;
    for (int i = 0; i < count && i < CC_END; ++i)
        ccValues[i] = values[i];
}

void zorMMDFormatter::setActivePage(zorMMDPage* page)
{
    activePage = page;
    initNewPage();
}

// Keeps nextLND and the baselines, so after a map change in mid-page the next record starts at the
// same LND number, now looked up in the new map. Only setActivePage goes back to LND 1.
void zorMMDFormatter::setActiveDataMap(DataMap* map)
{
    activeDataMap = map;
    cleanupMappedResources();
}

// Both bounds are inclusive and the lowest matching index wins. The callers turn the index into a
// line count or a channel, so the order of the table entries carries meaning. Code 0 can't be
// found here, which is why the Siemens kind handles it itself.
int zorMMDFormatter::findCommand(unsigned char code, int from, int to) const
{
    // Only the entries the kind defines take part: an empty entry is no code.
    for (int i = from; i <= to; ++i)
        if (ccValues[i].code != 0 && ccValues[i].code == code)
            return i;
    return -1;
}

// The orientation is the angle in degrees times 128: 0x2D00 is 11520, which is 90 * 128. Only the
// four right angles are known, and other values give -1.
int zorMMDFormatter::getAngleInDegress(unsigned short orientation)
{
    switch (orientation) {
    case 0x0000: return 0;
    case 0x2D00: return 90;
    case 0x5A00: return 180;
    case 0x8700: return 270;
    default: return -1;
    }
}

// Sets currentLND to the LND for the channel, or to LND 1 when the map has none for it. It gives
// -1, with currentLND null, only when LND 1 is missing too. format has already checked
// activeDataMap, which is used here without a test.
int zorMMDFormatter::skipToNewLND(int channel, int lnd, bool retry)
{
    zorLogStream* log = searchLog();
    LineDescriptor* found = activeDataMap->getSkipLineDescriptorByChannelCode(channel, lnd, retry);
    if (found != nullptr) {
        currentLND = found;
        if (log != nullptr)
            log->logInfo("\tSkipping set by record data. Selected LND:%d\n", found->getLineNumber());
        return 1;
    }
    currentLND = activeDataMap->getLineDescriptor(1);
    if (currentLND != nullptr) {
        if (log != nullptr)
            log->logInfo("\tSkipping set by record data. LND matching the channel code \"%d\" not found. Using First "
                         "LND...\n",
                         channel);
        return 1;
    }
    if (log != nullptr)
        log->logInfo("\tSkipping set by record data. LND for matching the channel code \"%d\" not found. First LND "
                     "also not found\n",
                     channel);
    return -1;
}

// Tries three targets in turn: the LND matching the space count, the one numbered right after lnd,
// then LND 1. With lnd 3 and no match that means LND 4 before LND 1. currentLND changes only on
// success, and -1 means that none of the three exists.
int zorMMDFormatter::spaceToNewLND(int spaceCount, int lnd)
{
    zorLogStream* log = searchLog();
    LineDescriptor* found = activeDataMap->getSpaceLineDescriptorBySpaceCount(spaceCount, lnd);
    if (found != nullptr) {
        currentLND = found;
        if (log != nullptr)
            log->logInfo("\tSpacing set by record data. Selected LND:%d\n", found->getLineNumber());
        return 1;
    }
    // The bound keeps lnd + 1 within 16 bits, since 65536 would be cut to 0 by the cast.
    if (lnd + 1 <= 0xFFFF && (found = activeDataMap->getLineDescriptor(static_cast<unsigned short>(lnd + 1)))) {
        currentLND = found;
        if (log != nullptr)
            log->logInfo("\tSpacing set by record data. LND matching the space count \"%d\" not found. Using Next "
                         "LND: %d\n",
                         spaceCount, lnd + 1);
        return 1;
    }
    if ((found = activeDataMap->getLineDescriptor(1)) != nullptr) {
        currentLND = found;
        if (log != nullptr)
            log->logInfo("\tSpacing set by record data. LND matching the space count \"%d\" not found. Using first "
                         "LND...\n",
                         spaceCount);
        return 1;
    }
    if (log != nullptr)
        log->logInfo("\tSpacing set by record data. LND for matching the space count \"%d\" not found. First LND "
                     "also not found\n",
                     spaceCount);
    return -1;
}

// Moves the starting LND for spacing after printing. Unlike spaceToNewLND it has no fallback:
// without a match both nextLND and currentLND stay as they are. It writes currentLND too, which
// matters when format calls it before the record is placed.
void zorMMDFormatter::spaceBase(int spaceCount, int from)
{
    zorLogStream* log = formatterDetailLog();
    LineDescriptor* found = activeDataMap->getSpaceLineDescriptorBySpaceCount(spaceCount, from);
    if (found != nullptr) {
        nextLND = found->getLineNumber();
        currentLND = found;
        if (log != nullptr)
            log->logInfo("\tSpacing set by record data. Using Line Descriptor %d as base for next line\n", nextLND);
        return;
    }
    if (log != nullptr)
        log->logInfo("\tSpacing set by record data. LND matching the space count \"%d\" not found. Using following "
                     "LND \"%d\" as Next Base Line Descriptor\n",
                     spaceCount, nextLND);
}

// Gives 1 when the record was placed and -1 for missing input, page or data map, or when an LND
// can't be found. A -1 from a later LND of the reuse chain leaves the text of the earlier ones on
// the page.
int zorMMDFormatter::format(_zorDataLine* line)
{
    if (line == nullptr || line->data == nullptr || line->length <= 0 || activePage == nullptr ||
        activeDataMap == nullptr)
        return -1;
    // Kept as a member because createAndAddText reads the record from it. The pointer is borrowed
    // from the caller and is not to be used after format returns.
    currentLine = line;
    unsigned int n = nextLND > 0 ? nextLND : 1;
    bool skip = false, space = false, immediate = false;
    int channel = 0, spaceCount = 0;
    getSkipSpaceChannelCode(line->data[0], &skip, &space, &immediate, &channel, &spaceCount);
    // 0xFF stands for no table reference character: either the data has none or the record holds
    // only its carriage-control byte.
    const unsigned char trcByte = trc && line->length > 1 ? line->data[1] : 0xFF;
    zorLogStream* log = lineLog();
    if (zorLogStream* d = formatterDetailLog())
        d->logInfo("\tCurrent Line Descriptor(LND): %d\n", n);
    const SpacingMode mode = spacingMode();

    int x = 0;
    bool first = true;
    // A reuse chain that comes back to an LND already used ends the record:
    // the data map is outside input.
    std::vector<bool> used;
    for (;;) {
        currentLND = activeDataMap->getLineDescriptor(static_cast<unsigned short>(n));
        // The lookup takes a 16-bit number, so a larger n would be cut and could find an unrelated
        // LND. The range test turns that into not found.
        if (currentLND == nullptr || n > 0xFFFF) {
            if (log != nullptr) {
                const char* name = activeDataMap->getName();
                log->logInfo("\tLine Descriptor (%d) not found in the DataMap %s\n", n,
                             name != nullptr ? name : "(null)");
            }
            return -1;
        }
        // Carriage control applies to the first LND alone, as the rest of the chain is reached by
        // reuse numbers. The decoders set skip or space, not both. In SPACE_BEFORE_ONLY mode
        // either one acts before placing, whatever immediate says; in the other modes only an
        // immediate one does.
        if (first) {
            const bool acts = mode == SPACE_BEFORE_ONLY || immediate;
            if (skip && acts && skipToNewLND(channel, static_cast<int>(n), currentLND->isFlagTurnedOn(LineDescriptor::SKIP)) < 0)
                return -1;
            if (space && acts && spaceToNewLND(spaceCount, static_cast<int>(n)) < 0)
                return -1;
            // In this mode a space after printing already moves the LND at which this same record
            // is placed. In SPACE_AFTER_MOVES_BASE mode the record is placed first and the move
            // follows after the loop.
            if (space && !immediate && mode == SPACE_AFTER_MOVES_FIRST)
                spaceBase(spaceCount, static_cast<int>(n));
        }
        const unsigned short flags = currentLND->getFlags();
        // Skipping or spacing may have replaced currentLND, so its number is read again. From here
        // on n is the LND really used, which the chain check and the next record's base depend on.
        n = currentLND->getLineNumber();
        if (used.size() <= n)
            used.resize(n + 1, false);
        if (used[n])
            break;
        used[n] = true;
        if (first) {
            // The next record starts from the LND this one began with, not from the last one of
            // its reuse chain.
            nextLND = n;
            if (log != nullptr) {
                if (mode == SPACE_BEFORE_ONLY)
                    log->logInfo("\t%s Descriptor(LND): %d\n", "Base Line", n);
                else
                    log->logInfo("\tBase Line Descriptor(LND): %d\n", n);
            }
        } else if (log != nullptr) {
            if (mode == SPACE_BEFORE_ONLY)
                log->logInfo("\t%s Descriptor(LND): %d\n", "Next Line", n);
            else
                log->logInfo("\tNext Line Descriptor(LND): %d\n", n);
        }
        // x starts at 0 for each record and is carried along the chain, so an LND without an
        // inline position keeps that of the LND before it.
        if ((flags & LineDescriptor::INLINE_POSITION) != 0)
            x = currentLND->getInlinePosition();
        if ((flags & LineDescriptor::BASELINE_POSITION) != 0) {
            const int32_t b = currentLND->getBaselinePosition();
            // A first LND counts from the previous record's first baseline, a reused one from the
            // LND before it, and a reused LND 1 from 0. With a base of 100, a first LND at
            // relative 20 gives 120 and a reused one at relative 10 gives 130. The next record's
            // first LND at relative 20 then lands on 140, not 150, because the base stayed at 120.
            if ((flags & LineDescriptor::RELATIVE_BASELINE) != 0) {
                if (first)
                    currentBaseline = baseBaseline + b;
                else if (n == 1)
                    currentBaseline = b;
                else
                    currentBaseline += b;
            } else {
                currentBaseline = b;
            }
        }
        if (first) {
            baseBaseline = currentBaseline;
            first = false;
        }
        zorMappedRes* font = getMappedRes(flags, trcByte);
        // The inline axis orientation is in the high 16 bits. The baseline axis is taken as 90
        // degrees further on, with 360 brought back to 0.
        const unsigned short orientation = static_cast<unsigned short>((currentLND->getTextOrientation() >> 16) & 0xFFFF);
        const int iAxis = getAngleInDegress(orientation);
        int bAxis = iAxis + 90;
        if (bAxis == 360)
            bAxis = 0;
        if ((flags & LineDescriptor::CONDITIONAL_PROCESSING) != 0 && log != nullptr)
            log->logInfo("\tWarning! Conditional processing flag is on but it is not yet supported\n");
        createAndAddText(font, flags, x, currentBaseline, static_cast<unsigned short>(iAxis),
                         static_cast<unsigned short>(bAxis));
        if ((flags & LineDescriptor::RESOURCE_INCLUDE) != 0)
            addResources(x, currentBaseline);
        if ((flags & LineDescriptor::REUSE_RECORD) == 0)
            break;
        n = currentLND->getNextReuseDataLND();
    }
    // Starts from nextLND, the first LND of this record, because n may by now be further down the
    // reuse chain. A chain ended by a repeated LND gets here as well.
    if (space && !immediate && mode == SPACE_AFTER_MOVES_BASE)
        spaceBase(spaceCount, static_cast<int>(nextLND));
    return 1;
}

// ------------------------------------------------------------ fonts

zorMappedRes* zorMMDFormatter::getMappedRes(unsigned short flags, unsigned char trcByte)
{
    zor::afp::ActiveEnvironmentGroup* group = activeDataMap->getActiveEnvironmentGroup();
    bool fromTRC = false;
    unsigned char id = 0xFF;
    if ((flags & LineDescriptor::FONT) != 0) {
        id = currentLND->getFontLocalId();
    } else if (trcByte != 0xFF) {
        // The low-nibble form keeps 0 to 4 and the full-byte form 0 to 0x7E.
        if ((flags & LineDescriptor::TRC_LOW_NIBBLE) != 0) {
            id = trcByte & 0x0F;
            if (id > 4)
                id = 0xFF;
        } else {
            id = trcByte > 0x7E ? 0xFF : trcByte;
        }
        fromTRC = true;
        // Table reference characters count from 0, the group's entries from 1. X'F2' in the
        // low-nibble form gives 2 and so asks for entry 3.
        if (group != nullptr)
            id = static_cast<unsigned char>(id + 1);
    }
    if (fontCache[id] != nullptr) {
        logFont(id, fromTRC, trcByte, fontCache[id]);
        return fontCache[id];
    }
    // Without an environment group there is nothing to map. The text is still placed, and
    // createAndAddText derives its local id from the table reference character.
    if (group == nullptr)
        return nullptr;
    zor::afp::_MappedResInfo* info = nullptr;
    const bool searched = id == 0xFF;
    if (searched) {
        for (int i = 1; i <= 254 && info == nullptr; ++i)
            info = group->getNthMappedRes(static_cast<unsigned char>(i));
    } else {
        info = group->getNthMappedRes(id);
    }
    if (info == nullptr) {
        if (zorLogStream* log = lineLog())
            log->logInfo("\tWarning! Could not find mapped font for local id (%d) given in Line Descriptior (%d)\n",
                         id, currentLND->getLineNumber());
        return nullptr;
    }
    // After a search this is the id of the entry found, not the 0xFF asked for. The font carries
    // the real id while the cache files it under the requested one.
    const unsigned char localId = info->localId;
    // Empty names are turned into null, so that the fallback from coded font to character set and
    // the log see one form of missing. The three pointers lead into info, which must therefore
    // live until the last setter has used them.
    const char* cf = info->codedFontName != nullptr && info->codedFontName[0] != 0 ? info->codedFontName : nullptr;
    const char* cs = info->characterSetName != nullptr && info->characterSetName[0] != 0 ? info->characterSetName : nullptr;
    const char* cp = info->codePageName != nullptr && info->codePageName[0] != 0 ? info->codePageName : nullptr;
    zorMappedRes* font = new zorMappedRes(localId, zorRes::RES_FONT, cf != nullptr ? cf : cs);
    zorMapCodedFont* mcf = new (std::nothrow) zorMapCodedFont();
    if (mcf == nullptr) {
        delete font;
        delete info;
        // What is thrown is a string literal, so a handler has to catch const char*. font and info
        // are freed first because neither has another owner yet.
        throw "Unable to allocate map coded font for given local id";
    }
    mcf->setCodedFontNameReference(cf);
    mcf->setFontCharacterSetNameReference(cs);
    mcf->setCodePageNameReference(cp);
    mcf->setCharRot(info->characterRotation);
    font->setMapCodedFont(mcf);
    font->setLocalID(localId);
    // From here the page has the font and fontCache only borrows it, valid until the next page or
    // data map is set.
    activePage->addMappedRes(font);
    fontCache[id] = font;
    if (searched)
        fontCache[0xFF] = font;
    delete info;
    logFont(id, fromTRC, trcByte, font);
    return font;
}

void zorMMDFormatter::logFont(unsigned char localId, bool fromTRC, unsigned char trcByte, zorMappedRes* font)
{
    // Logs a font only when the id differs from the last one, to keep one line per change. 0xFF is
    // also the start value, so a font found by search leaves no entry at the top of a page.
    if (localId == lastLoggedFont)
        return;
    lastLoggedFont = localId;
    zorLogStream* log = lineLog();
    if (log == nullptr)
        return;
    char text[512];
    int used = std::snprintf(text, sizeof text, "\tFont: LocalId=%d (0x%02X) TRC=%d (0x%02X)", localId, localId,
                             trcByte, trcByte);
    zorMapCodedFont* mcf = font != nullptr ? font->getMapCodedFont() : nullptr;
    // snprintf returns the length the whole text would have had, which may exceed the buffer. Each
    // append is guarded by this test, as otherwise text + used would point past the end and the
    // size left would wrap to a huge value.
    if (mcf != nullptr && used > 0 && used < static_cast<int>(sizeof text)) {
        const char* cf = mcf->getCodedFontNameReference();
        const char* cs = mcf->getFontCharacterSetNameReference();
        const char* cp = mcf->getCodePageNameReference();
        if (cf != nullptr)
            used += std::snprintf(text + used, sizeof text - used, ", CF=%s", cf);
        if (used < static_cast<int>(sizeof text))
            used += std::snprintf(text + used, sizeof text - used, ", CS=%s, CP=%s", cs != nullptr ? cs : "(null)",
                                  cp != nullptr ? cp : "(null)");
    }
    log->logInfo("%s%s\n", text, fromTRC ? ", SRC=TableRefChar" : "");
}

// ------------------------------------------------------------ objects

long zorMMDFormatter::selectData(zor::afp::DataMap* map, LineDescriptor* lnd, const _zorDataLine* line, bool trc,
                                 std::vector<unsigned char>& text)
{
    // Works from its arguments alone and reads no formatter state. The result is the number of
    // bytes selected, which may be 0, or -1 when there is nothing to take.
    text.clear();
    if (map == nullptr || lnd == nullptr || line == nullptr)
        return -1;
    const unsigned long start = lnd->getDataStart();
    unsigned long length = lnd->getDataLength();
    // One byte more than asked for, all zero, so the text ends in a zero byte even at full length
    // or when the record is shorter.
    text.assign(length + 1, 0);
    zorLogStream* log = lineLog();
    if (lnd->isFlagTurnedOn(LineDescriptor::FIXED_DATA)) {
        // Bytes past the end of the fixed data stay zero.
        const int got = map->getFixedData(text.data(), static_cast<int>(start), static_cast<int>(length));
        // -2 means that the start lies beyond the fixed data; other negative results are reported
        // as a missing buffer.
        if (got == -2) {
            if (log != nullptr)
                log->logInfo("\tWarning! Fixed Data starting position (%d) is greater than Fixed Data Length (%d)\n",
                             static_cast<int>(start), map->getFDSize());
            return -1;
        }
        if (got < 0) {
            if (log != nullptr)
                log->logInfo("\tWarning! Fixed Data Buffer is null\n");
            return -1;
        }
        return static_cast<long>(length);
    }
    // Byte 0 of the record is the carriage control, byte 1 the TRC.
    const unsigned long position = start + 1 + (trc ? 1 : 0);
    const unsigned long recordLength = line->length > 0 ? static_cast<unsigned long>(line->length) : 0;
    // A start exactly at the end of the record is allowed and gives length 0. With start 0 and a
    // table reference character the position is 2, so a record of 10 bytes and an LND asking for
    // 20 give 8 bytes.
    if (position > recordLength) {
        if (log != nullptr)
            log->logInfo("\tWarning! Data starting position (%d) is greater than Data Length (%d)\n",
                         static_cast<int>(position), static_cast<int>(recordLength));
        return -1;
    }
    if (length > recordLength - position)
        length = recordLength - position;
    if (length > 0)
        std::memcpy(text.data(), line->data + position, length);
    return static_cast<long>(length);
}

void zorMMDFormatter::createAndAddText(zorMappedRes* font, unsigned short flags, int x, int y, unsigned short iAxis,
                                       unsigned short bAxis)
{
    // An LND without data length places no text, but format still adds its resources and follows
    // its reuse chain.
    if (currentLND->getDataLength() == 0)
        return;
    const unsigned long start = currentLND->getDataStart();
    const bool fixed = (flags & LineDescriptor::FIXED_DATA) != 0;
    const bool suppressed = (flags & 0x0400) != 0;
    zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_SOCA;
    unsigned long colour = 8;
    if ((flags & LineDescriptor::COLOR) != 0) {
        zor::Drawable::ColorSpace s = zor::Drawable::NAMED;
        currentLND->getColorInfo(&s, &colour);
        // Only values 1 to 5 are taken over as a colour space. For others the default space stays,
        // together with the colour value just read.
        if (s >= 1 && s <= 5)
            space = static_cast<zorGraphicObject::zorColorSpace>(s);
    }
    std::vector<unsigned char> text;
    const long selected = selectData(activeDataMap, currentLND, currentLine, trc, text);
    if (selected < 0)
        return;
    const unsigned long length = static_cast<unsigned long>(selected);
    zorTextObject* object = new zorTextObject();
    object->setTextLen(static_cast<unsigned short>(length));
    // Must come before the conversion below, which overwrites the buffer in place: this call gets
    // the bytes as selected, setText the converted ones.
    object->setOrgText(reinterpret_cast<const char*>(text.data()));
    // The text in ANSI, as the line-data reader gives its records: by the
    // data's code page, by the built-in EBCDIC table without one, as read
    // for ASCII data. The writers of text output need it.
    if (!ascii) {
        if (codePage != nullptr)
            codePage->mapData(text.data(), text.data(), length);
        else
            zorUtils::XlateData(reinterpret_cast<char*>(text.data()), static_cast<int>(length));
    }
    object->setText(text.data());
    object->setMappedFont(font);
    object->setUnitsPerInch(activePage->getResolution());
    object->setXUnitBase(activePage->getUnitBase());
    object->setSuppress(suppressed);
    object->setFGColorSpace(space);
    object->setForeColor(static_cast<long>(colour));
    object->setAbsolutePos(static_cast<float>(x), static_cast<float>(y));
    object->setIAbsolute(true);
    object->setBAbsolute(true);
    object->setIAxisRot(iAxis);
    object->setBAxisRot(bAxis);
    object->setRotation(static_cast<float>(iAxis), 0);
    object->setLPDCodePage(codePage);
    if (font != nullptr) {
        // Without a mapped font the id comes straight from the table reference character, with no
        // 1 added: X'F2' in the low-nibble form gives 2. Values outside the accepted range give 0.
        object->setCodedFontLocalId(font->getLocalID());
    } else if (trc && currentLine->length > 1) {
        const unsigned char t = currentLine->data[1];
        if ((flags & LineDescriptor::TRC_LOW_NIBBLE) != 0)
            object->setCodedFontLocalId(t >= 0xF0 && t <= 0xF3 ? static_cast<unsigned char>(t - 0xF0) : 0);
        else
            object->setCodedFontLocalId(t <= 0x7E ? t : 0);
    }
    activePage->addObject(object);
    zorLogStream* log = lineLog();
    if (log == nullptr)
        return;
    log->logInfo("\tText assigned with font local id %d (0x%02X)\n", font != nullptr ? font->getLocalID() : 0,
                 font != nullptr ? font->getLocalID() : 0);
    log->logInfo("\t>%s<@(%d, %d), %sDataStart=%d, DataLen=%d,Rotation=%d\n", reinterpret_cast<char*>(text.data()), x,
                 y, fixed ? "FD, " : "", static_cast<int>(fixed ? start : start + 1 + (trc ? 1 : 0)),
                 static_cast<int>(length), iAxis);
}

// Places each resource the current LND names at the position of its text, with the LND's own
// offsets passed separately as the object's origin. A null name ends the walk, so an LND without
// resources adds nothing.
void zorMMDFormatter::addResources(int x, int y)
{
    const char* name = nullptr;
    short iOffset = 0, bOffset = 0;
    unsigned short orientation = 0;
    unsigned char type = 0;
    zorLogStream* log = lineLog();
    for (currentLND->getFirstResourceInfo(&name, &iOffset, &bOffset, &orientation, &type); name != nullptr;
         currentLND->getNextResourceInfo(&name, &iOffset, &bOffset, &orientation, &type)) {
        // A type that is neither page segment nor overlay keeps resource type 0 and an empty
        // label, and is still added to the page.
        zorRes::ResType resType = static_cast<zorRes::ResType>(0);
        const char* label = "";
        if (type == 0x5F) {
            resType = static_cast<zorRes::ResType>(2);
            label = "PageSegment";
        } else if (type == 0xDF) {
            resType = static_cast<zorRes::ResType>(1);
            label = "Overlay";
        }
        zorIncludedRes* inc = new zorIncludedRes(_zorFloatPoint{static_cast<float>(x), static_cast<float>(y)}, nullptr,
                                                 name, resType);
        inc->setXOriginOfObjectContent(static_cast<unsigned short>(iOffset));
        inc->setYOriginOfObjectContent(static_cast<unsigned short>(bOffset));
        const int angle = getAngleInDegress(orientation);
        inc->setXOrientation(static_cast<unsigned short>(angle));
        inc->setYOrientation(static_cast<unsigned short>(angle));
        inc->setResolution(activePage->getResolution());
        inc->setXoaBase(activePage->getUnitBase());
        inc->setYoaBase(activePage->getUnitBase());
        inc->setContainerType(static_cast<zorGraphicObject::MediaType>(1));
        activePage->addInclRes(inc);
        if (log != nullptr)
            log->logInfo("\tIncluding %s %s @(%d, %d), Rotation=%d\n", label, name, x, y, angle);
    }
}

// ------------------------------------------------------------ kinds

void zorMMDFormatter::decodeSkip(unsigned char code, bool* skip, bool* immediate, int* channel) const
{
    // Each range holds 12 entries, one per channel, so the third entry of a range is channel 3.
    // Without a match the outputs are not touched, so the caller must have cleared them.
    int i = findCommand(code, CC_SKIP_BEFORE, CC_SKIP_BEFORE + 11);
    if (i >= 0) {
        *skip = *immediate = true;
        *channel = i - CC_SKIP_BEFORE + 1;
        return;
    }
    // immediate stays false here, which is how format tells a skip after printing from one before
    // it.
    i = findCommand(code, CC_SKIP_AFTER, CC_SKIP_AFTER + 11);
    if (i >= 0) {
        *skip = true;
        *channel = i - CC_SKIP_AFTER + 1;
    }
}

void zorMMDASAFormatter::getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space, bool* immediate,
                                                 int* channel, int* spaceCount)
{
    *skip = *space = *immediate = false;
    *channel = *spaceCount = 0;
    // The table is searched with ASCII characters, so a control byte of EBCDIC data is translated
    // first: X'F1' becomes '1'.
    if (!isASCIIData()) {
        char c = static_cast<char>(code);
        zorUtils::XlateData(&c, 1);
        code = static_cast<unsigned char>(c);
    }
    // The table index is itself the number of lines, and entry 0 is left out of the search. A code
    // found in neither range leaves all outputs cleared, and the record is placed at the base LND
    // without a move.
    int i = findCommand(code, 1, 15);
    if (i >= 0) {
        *space = *immediate = true;
        *spaceCount = i;
        return;
    }
    i = findCommand(code, CC_SKIP_BEFORE, CC_SKIP_BEFORE + 11);
    if (i >= 0) {
        *skip = *immediate = true;
        *channel = i - 15;
    }
}

void zorMMDMachineCodeFormatter::getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space,
                                                         bool* immediate, int* channel, int* spaceCount)
{
    *skip = *space = *immediate = false;
    *channel = *spaceCount = 0;
    // Entry 0 takes part here, unlike in the ASA kind, and stands for a space of 0 lines before
    // printing.
    int i = findCommand(code, 0, 15);
    if (i >= 0) {
        *space = *immediate = true;
        *spaceCount = i;
        return;
    }
    // The same count from 0 for spacing after printing, told apart by immediate staying false.
    i = findCommand(code, CC_SPACE_AFTER, CC_SPACE_AFTER + 15);
    if (i >= 0) {
        *space = true;
        *spaceCount = i - CC_SPACE_AFTER;
        return;
    }
    decodeSkip(code, skip, immediate, channel);
}

void zorMMDSiemensMachineCodeFormatter::getSkipSpaceChannelCode(unsigned char code, bool* skip, bool* space,
                                                                bool* immediate, int* channel, int* spaceCount)
{
    *skip = *space = *immediate = false;
    *channel = *spaceCount = 0;
    // Siemens' X'00' is one line after printing: its entry is the one code
    // that is 0 and still defined.
    int i = findCommand(code, 0, 15);
    // Counts from 1 where the plain machine code kind counts from 0: entry 0 is one line and entry
    // 15 is 16 lines.
    if (i >= 0) {
        *space = *immediate = true;
        *spaceCount = i + 1;
        return;
    }
    i = code == 0x00 ? CC_SPACE_AFTER : findCommand(code, CC_SPACE_AFTER, CC_SPACE_AFTER + 15);
    // Subtracting 27 makes table index 28 one line and index 43 sixteen lines.
    if (i >= 0) {
        *space = true;
        *spaceCount = i - 27;
        return;
    }
    decodeSkip(code, skip, immediate, channel);
}
