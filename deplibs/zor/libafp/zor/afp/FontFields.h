// The FOCA structured fields of raster character sets and code pages that
// the resources lay out when they are finalised: Begin and End Font and
// Code Page, Font Orientation and Font Position with one repeating group
// per character rotation, Font Index, Font Patterns Map, Font Patterns and
// Code Page Index.
//
// The resources render each repeating group when they lay the fields out;
// a field holds its groups' bytes and writes its introducer before them.
#ifndef ZOR_AFP_FONTFIELDS_H
#define ZOR_AFP_FONTFIELDS_H

#include <cstdint>
#include <vector>

#include "StructuredField.h"

namespace zor {
namespace afp {

// The most a Font Index or Font Patterns field takes before the next one
// begins.
const unsigned int FOCA_FIELD_LIMIT = 32500;
// The lengths of the repeating groups as the control fields give them.
const unsigned char FNI_GROUP_LENGTH = 28;
const unsigned char FNM_GROUP_LENGTH = 8;
const unsigned char FNO_GROUP_LENGTH = 26;
const unsigned char FNP_GROUP_LENGTH = 22;
const unsigned char CPI_GROUP_LENGTH = 10;

// One reference held on a writable that a content list may hold as well:
// the last holder deletes it.
template <class T> class Held {
public:
    Held() = default;
    ~Held() { reset(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void reset(T* next = nullptr)
    {
        if (next != nullptr)
            next->incrementReferenceCount(1);
        if (held != nullptr && held->decrementReferenceCount(1) < 1)
            delete held;
        held = next;
    }
    T* get() const { return held; }
    T* operator->() const { return held; }
    explicit operator bool() const { return held != nullptr; }

private:
    T* held = nullptr;
};

// Eight characters of a name in EBCDIC at `at`: the name as the FOCA
// identifier rule gives it (ResCharacterSet::fillGlyphNameForGCGIDValidity),
// blank-padded.
void putGCGID(unsigned char* at, const char* name);

// Begin Font, End Font, Begin Code Page, End Code Page: the name's first
// eight characters in EBCDIC. Without a name the first three leave the
// name bytes out (8 bytes), the End Code Page writes eight blanks.
class FontNameField : public StructuredField {
public:
    enum Kind { BEGIN_FONT, END_FONT, BEGIN_CODE_PAGE, END_CODE_PAGE };
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    FontNameField(Kind kind, const char* name) : kind(kind) { setName(name); }

private:
    Kind kind;
};

// Carries the character set's triplets and counts them in its length.
class BeginFont : public FontNameField {
public:
    explicit BeginFont(const char* name) : FontNameField(BEGIN_FONT, name) { setTotalLength(16); }
};

class EndFont : public FontNameField {
public:
    explicit EndFont(const char* name) : FontNameField(END_FONT, name) {}
};

class BeginCodePage : public FontNameField {
public:
    explicit BeginCodePage(const char* name) : FontNameField(BEGIN_CODE_PAGE, name) {}
};

class EndCodePage : public FontNameField {
public:
    EndCodePage() : FontNameField(END_CODE_PAGE, nullptr) {}
    explicit EndCodePage(const char* name) : FontNameField(END_CODE_PAGE, name) {}
};

// A field of rendered repeating groups after an 8-byte introducer.
class GroupField : public StructuredField {
public:
    // The introducer template is borrowed.
    explicit GroupField(const unsigned char* introducer) : introducer(introducer) {}
    // Appends a rendered group.
    void addGroup(const unsigned char* bytes, unsigned int length)
    {
        groups.insert(groups.end(), bytes, bytes + length);
        count++;
    }
    // The introducer and the groups.
    unsigned int getFieldLength() const { return 8 + (unsigned int)groups.size(); }
    int getGroupCount() const { return count; }
    // -1 after the introducer when the field has no group.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    std::vector<unsigned char> groups;

private:
    const unsigned char* introducer;
    int count = 0;
};

// Font Orientation and Font Position: one group per rotation, written in
// the order 0, 90, 180, 270 degrees; a later group for a rotation replaces
// the earlier one.
class RotationGroupField : public StructuredField {
public:
    RotationGroupField(const unsigned char* introducer, unsigned int groupLength)
        : introducer(introducer), groupLength(groupLength)
    {
    }
    // slot 0 to 3 for 0, 90, 180, 270 degrees.
    void setGroup(int slot, const unsigned char* bytes);
    bool hasGroup(int slot) const { return !slots[slot].empty(); }
    // Header 8 plus the groups held.
    unsigned int getFieldLength() const;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    std::vector<unsigned char> slots[4];

private:
    const unsigned char* introducer;
    unsigned int groupLength;
};

class FontOrientation : public RotationGroupField {
public:
    FontOrientation();
    // Puts the number of the rotation's first Font Index field into the
    // three high bits of its orientation control flags.
    void setFNINumber(int slot, int fniNumber);
};

class FontPosition : public RotationGroupField {
public:
    FontPosition();
};

class FontIndex : public GroupField {
public:
    FontIndex();
};

class FontPatternsMap : public GroupField {
public:
    FontPatternsMap();
};

class CodePageIndex : public GroupField {
public:
    CodePageIndex();
};

// Font Patterns: the raster patterns of consecutive glyphs, written from
// where the character set holds them.
class FontPatterns : public StructuredField {
public:
    void addPattern(const unsigned char* bytes, unsigned int length)
    {
        patterns.push_back(Slice{bytes, length});
        dataLength += length;
    }
    unsigned int getCurrentOffset() const { return dataLength; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    struct Slice {
        const unsigned char* bytes;
        unsigned int length;
    };
    std::vector<Slice> patterns;
    unsigned int dataLength = 0;
};

} // namespace afp
} // namespace zor

#endif
