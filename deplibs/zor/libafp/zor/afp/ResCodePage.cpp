/*
 * Collects the parts of an AFP code page and lays them out as structured fields once. The add
 * methods only store the descriptor, control and index entries in members; finalize passes them on
 * in field order, calling initialize itself if nobody has. The code point list supplies both the
 * descriptor's count and the index groups, so all code points must be added before finalize.
 */
#include "ResCodePage.h"

#include <cstring>

#include "DataPool.h"
#include "Logger.h"
#include "ResCharacterSet.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// Building a std::string from a null pointer is undefined, so null becomes an empty string here.
std::string textOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

// A 40-character description keeps its first 32; a null one becomes empty, on which substr(0, 32)
// is still valid.
CodePageDescriptor::CodePageDescriptor(const char* text, unsigned short gcsgid, unsigned short cpgid,
                                       EncodingScheme scheme)
    : description(textOf(text).substr(0, 32)), gcsgid(gcsgid), cpgid(cpgid), scheme(scheme)
{
}

CodePageControl::CodePageControl(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                                 unsigned char spaceCharSection, unsigned char spaceCharCodePoint,
                                 unsigned char codePageUseFlags, CodePageType type)
    : defaultGcgid(textOf(defaultGcgid)), defaultCharUseFlags(defaultCharUseFlags),
      spaceCharSection(spaceCharSection), spaceCharCodePoint(spaceCharCodePoint),
      codePageUseFlags(codePageUseFlags), type(type)
{
}

ResCodePage::ResCodePage(const char* name) : Resource(name)
{
    // The resource's write finalises only a resource with content.
    contentRef() = new ContentList(true);
}

int ResCodePage::initialize()
{
    _ao_logDebugInfo("zor::afp::ResCodePage::initialize");
    setInitialize(true);
    _ao_logDebugInfo("zor::afp::ResCodePage::addBeginCodePage");
    beginCodePage.reset(new BeginCodePage(getName()));
    return 0;
}

int ResCodePage::finalize()
{
    _ao_logDebugInfo("zor::afp::ResCodePage::finalize");
    // A second call must not add the same fields to the content again.
    if (laidOut)
        return 0;
    laidOut = true;
    if (!isInitialized())
        initialize();
    if (beginCodePage)
        addStructuredField(beginCodePage.get(), 1);
    // Descriptor and control are optional. The count is set only now because the list is complete:
    // three different code points give 3.
    if (descriptor) {
        descriptor->setNumOfGraphCharAssigned((int32_t)codePoints.size());
        addStructuredField(descriptor.get(), 2);
    }
    if (control)
        addStructuredField(control.get(), 2);
    // A code page without code points gets no index field at all.
    if (!codePoints.empty()) {
        CodePageIndex* index = new CodePageIndex();
        addStructuredField(index, 2);
        for (const CodePageIndexEntry& e : codePoints) {
            unsigned char g[CPI_GROUP_LENGTH];
            if (e.gcgid.empty()) {
                // No identifier: eight digits 0, in EBCDIC like any name.
                std::memcpy(g, "00000000", 8);
                // Translates in place; the length is needed because no terminator follows the
                // eight digits.
                DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(g), 8);
            } else {
                putGCGID(g, e.gcgid.c_str());
            }
            // The identifier fills bytes 0 to 7, so the flags go to offset 8 and the code point to
            // offset 9.
            g[8] = e.useFlags;
            g[9] = e.codePoint;
            index->addGroup(g, sizeof g);
        }
    }
    addStructuredField(new EndCodePage(getName()), 2);
    setInitialize(false);
    return 0;
}

ResCodePage::~ResCodePage()
{
}

void ResCodePage::addDescriptorDetails(const char* description, unsigned short gcsgid,
                                       unsigned short cpgid,
                                       CodePageDescriptor::EncodingScheme scheme)
{
    _ao_logDebugInfo("zor::afp::ResCodePage::setDescriptorDetails");
    descriptor.reset(new CodePageDescriptor(description, gcsgid, cpgid, scheme));
}

void ResCodePage::addCodePoint(const char* gcgid, unsigned char useFlags, unsigned char codePoint)
{
    // Replacing in place keeps one entry per code point and the original order: adding 0x40, 0x41
    // and 0x40 again leaves two entries, 0x40 still first. The count in the descriptor therefore
    // has no duplicates.
    for (CodePageIndexEntry& earlier : codePoints)
        if (earlier.codePoint == codePoint) {
            earlier = CodePageIndexEntry{textOf(gcgid), useFlags, codePoint};
            return;
        }
    codePoints.push_back(CodePageIndexEntry{textOf(gcgid), useFlags, codePoint});
}

void ResCodePage::addControlDetails(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                                    unsigned char spaceCharSection,
                                    unsigned char spaceCharCodePoint,
                                    unsigned char codePageUseFlags,
                                    CodePageControl::CodePageType type)
{
    _ao_logDebugInfo("zor::afp::ResCodePage::setControlDetails");
    control.reset(new CodePageControl(defaultGcgid, defaultCharUseFlags, spaceCharSection,
                                      spaceCharCodePoint, codePageUseFlags, type));
}

} // namespace afp
} // namespace zor
