#include "ResCodePage.h"

namespace zor {
namespace afp {

namespace {

std::string textOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

} // namespace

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
}

ResCodePage::~ResCodePage()
{
}

void ResCodePage::addDescriptorDetails(const char* description, unsigned short gcsgid,
                                       unsigned short cpgid,
                                       CodePageDescriptor::EncodingScheme scheme)
{
    descriptor.reset(new CodePageDescriptor(description, gcsgid, cpgid, scheme));
}

void ResCodePage::addCodePoint(const char* gcgid, unsigned char useFlags, unsigned char codePoint)
{
    codePoints.push_back(CodePageIndexEntry{textOf(gcgid), useFlags, codePoint});
}

void ResCodePage::addControlDetails(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                                    unsigned char spaceCharSection,
                                    unsigned char spaceCharCodePoint,
                                    unsigned char codePageUseFlags,
                                    CodePageControl::CodePageType type)
{
    control.reset(new CodePageControl(defaultGcgid, defaultCharUseFlags, spaceCharSection,
                                      spaceCharCodePoint, codePageUseFlags, type));
}

} // namespace afp
} // namespace zor
