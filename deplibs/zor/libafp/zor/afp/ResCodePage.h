// zor::afp::ResCodePage: an AFP code page resource as it is built: the
// descriptor, the control and the index entries in the order they were
// added. Finalizing writes Begin Code Page, Code Page Descriptor (with the
// number of code points added), Code Page Control, Code Page Index and End
// Code Page.
#ifndef ZOR_AFP_RESCODEPAGE_H
#define ZOR_AFP_RESCODEPAGE_H

#include <memory>
#include <string>
#include <vector>

#include "Resource.h"

namespace zor {
namespace afp {

class CodePageDescriptor {
public:
    // Written only when not 0.
    enum EncodingScheme : unsigned short {
        NO_ENCODING_SCHEME = 0,
        SINGLE_BYTE_EBCDIC = 0x6100
    };

    CodePageDescriptor(const char* description, unsigned short gcsgid, unsigned short cpgid,
                       EncodingScheme scheme);
    // At most 32 characters of the description are kept (the field's room).
    const std::string& getDescription() const { return description; }
    unsigned short getGCSGID() const { return gcsgid; }
    unsigned short getCPGID() const { return cpgid; }
    EncodingScheme getEncodingScheme() const { return scheme; }

private:
    std::string description;
    unsigned short gcsgid;
    unsigned short cpgid;
    EncodingScheme scheme;
};

class CodePageControl {
public:
    // The length of one Code Page Index repeating group.
    enum CodePageType : unsigned char {
        SINGLE_BYTE = 10,
        DOUBLE_BYTE = 11
    };

    CodePageControl(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                    unsigned char spaceCharSection, unsigned char spaceCharCodePoint,
                    unsigned char codePageUseFlags, CodePageType type);
    // Empty when the code page has no default character.
    const std::string& getDefaultGCGID() const { return defaultGcgid; }
    unsigned char getDefaultCharUseFlags() const { return defaultCharUseFlags; }
    unsigned char getSpaceCharSection() const { return spaceCharSection; }
    unsigned char getSpaceCharCodePoint() const { return spaceCharCodePoint; }
    unsigned char getCodePageUseFlags() const { return codePageUseFlags; }
    CodePageType getCodePageType() const { return type; }
    unsigned char getRepeatingGroupLength() const { return static_cast<unsigned char>(type); }

private:
    std::string defaultGcgid;
    unsigned char defaultCharUseFlags;
    unsigned char spaceCharSection;
    unsigned char spaceCharCodePoint;
    unsigned char codePageUseFlags;
    CodePageType type;
};

// One Code Page Index repeating group.
struct CodePageIndexEntry {
    std::string gcgid;
    unsigned char useFlags;
    unsigned char codePoint;
};

class ResCodePage : public Resource {
public:
    explicit ResCodePage(const char* name);
    ~ResCodePage() override;

    // Opens the resource for its fields; the resource's write finalises it.
    int initialize() override
    {
        setInitialize(true);
        return 0;
    }

    // Creates or replaces the descriptor.
    void addDescriptorDetails(const char* description, unsigned short gcsgid, unsigned short cpgid,
                              CodePageDescriptor::EncodingScheme scheme);
    // Appends one index entry (a null identifier is kept empty).
    void addCodePoint(const char* gcgid, unsigned char useFlags, unsigned char codePoint);
    // Creates or replaces the control.
    void addControlDetails(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                           unsigned char spaceCharSection, unsigned char spaceCharCodePoint,
                           unsigned char codePageUseFlags, CodePageControl::CodePageType type);

    const CodePageDescriptor* getDescriptor() const { return descriptor.get(); }
    const CodePageControl* getControl() const { return control.get(); }
    const std::vector<CodePageIndexEntry>& getCodePoints() const { return codePoints; }

private:
    std::unique_ptr<CodePageDescriptor> descriptor;
    std::unique_ptr<CodePageControl> control;
    std::vector<CodePageIndexEntry> codePoints;
};

} // namespace afp
} // namespace zor

#endif
