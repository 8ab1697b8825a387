// zor::afp::ResCodePage: an AFP code page resource as it is built: the
// descriptor, the control and the index entries in the order they were
// added. Finalizing lays out Begin Code Page, Code Page Descriptor (with the
// number of code points added), Code Page Control, Code Page Index and End
// Code Page.
#ifndef ZOR_AFP_RESCODEPAGE_H
#define ZOR_AFP_RESCODEPAGE_H

#include <string>
#include <vector>

#include "FontFields.h"
#include "Resource.h"

namespace zor {
namespace afp {

// The Code Page Descriptor field: 50 bytes, 52 with an encoding scheme.
class CodePageDescriptor : public StructuredField {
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
    // The code points assigned; the code page sets it when it is laid out.
    void setNumOfGraphCharAssigned(int32_t value) { graphicCharacters = value; }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    int32_t graphicCharacters = 0;
    std::string description;
    unsigned short gcsgid;
    unsigned short cpgid;
    EncodingScheme scheme;
};

// The Code Page Control field: 21 bytes.
class CodePageControl : public StructuredField {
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

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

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

    // Opens the resource with its Begin Code Page field; the resource's
    // write finalises it.
    int initialize() override;
    // Lays the fields out in the content list, once.
    int finalize() override;

    // Creates or replaces the descriptor.
    void addDescriptorDetails(const char* description, unsigned short gcsgid, unsigned short cpgid,
                              CodePageDescriptor::EncodingScheme scheme);
    // Appends one index entry (a null identifier is kept empty); a code
    // point added again replaces its earlier entry.
    void addCodePoint(const char* gcgid, unsigned char useFlags, unsigned char codePoint);
    // Creates or replaces the control.
    void addControlDetails(const char* defaultGcgid, unsigned char defaultCharUseFlags,
                           unsigned char spaceCharSection, unsigned char spaceCharCodePoint,
                           unsigned char codePageUseFlags, CodePageControl::CodePageType type);

    const CodePageDescriptor* getDescriptor() const { return descriptor.get(); }
    const CodePageControl* getControl() const { return control.get(); }
    const std::vector<CodePageIndexEntry>& getCodePoints() const { return codePoints; }

private:
    Held<BeginCodePage> beginCodePage;
    Held<CodePageDescriptor> descriptor;
    Held<CodePageControl> control;
    bool laidOut = false;
    std::vector<CodePageIndexEntry> codePoints;
};

} // namespace afp
} // namespace zor

#endif
