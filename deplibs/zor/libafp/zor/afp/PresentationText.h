// The presentation text object of a page (BPT, PTX fields, EPT), its
// Presentation Text Data field (PTX: X'2BD3' and one chain of control
// sequences) and the Presentation Text Descriptor (PTD) of the page's
// active environment group.
//
// The object turns text runs and rules into control sequences, emitting
// only the text state that changes (baseline, orientation, colour, font,
// spacing, underscore, overstrike), and packs them into PTX fields of
// about 8,192 bytes. A new field starts with the text state in force, so
// that each field can be read on its own. At MO:DCA IS/1 and IS/2 every
// sequence is checked against the level's ranges: values out of range are
// reported on the text or rule, or, when the output profile forces value
// control, refused with E002.
#ifndef ZOR_AFP_PRESENTATIONTEXT_H
#define ZOR_AFP_PRESENTATIONTEXT_H

#include <string>

#include "Descriptor.h"
#include "Drawable.h"

namespace zor {
namespace afp {

class ControlSequence;
class AMBControlSequence;
class STOControlSequence;
class SCFLControlSequence;
class SVIControlSequence;
class SIAControlSequence;
class USCControlSequence;
class OVSControlSequence;
class NoOperation;

// X'D3B19B', 22 bytes: the text space's units and extents (format 2, no
// initial text conditions).
class PresentationTextDescriptor : public Descriptor {
public:
    PresentationTextDescriptor(unsigned char xBase, unsigned char yBase, unsigned short xUnits,
                               unsigned short yUnits, unsigned short xExtent, unsigned short yExtent)
        : Descriptor(xBase, yBase, xUnits, yUnits, xExtent, yExtent)
    {
    }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Presentation Text Descriptor"; }
};

// X'D3EE9B': X'2BD3', the sequences in the order added, and an unchained
// no-operation that ends the chain. Written once.
class PresentationTextData : public StructuredField {
public:
    PresentationTextData();
    // Null is ignored; otherwise appended with one reference, its length
    // counted.
    void addControlSequence(ControlSequence* sequence);
    // -1 and nothing written without stream or sequences.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Presentation Text Data"; }
};

class PresentationText : public Writable {
public:
    enum ColorSfiType : int { COLOR_SFI_NONE = 0 };
    // The size a PTX field is kept near.
    static const unsigned short PTX_LIMIT = 8192;

    // The descriptor (the page's, not owned) gives the units; null counts
    // as 1,440 units per inch.
    explicit PresentationText(PresentationTextDescriptor* descriptor);
    ~PresentationText() override;

    void setColorSfiType(ColorSfiType type) { colorSfiType = type; }
    ColorSfiType getColorSfiType() const { return colorSfiType; }

    // 0 added; -1 null; -2 for a text of length 0 (addText) or a comment
    // without data (addNoOperation). The text must be a zor::afp::Text and
    // the line a zor::afp::Line. With forced value control an
    // out-of-range value raises a zor::Error* (E002) and nothing of the
    // text or rule is added.
    int addText(zor::Text* text);
    int addLine(zor::Line* line);
    int addNoOperation(NoOperation* field);

    bool isNewColor(Drawable::ColorSpace space, unsigned long value) const
    {
        return space != colorSpace || value != colorValue;
    }

    // Checks a new sequence against the compliance level: see the .cpp.
    int assertControlSequence(ControlSequence* sequence, float scale, const char* label);
    // Turns a negative rule length or width into a positive one by moving
    // the rule's start; 1, or -1 for null.
    static int assertLineForIS2(zor::Line* line);

    int getRangeMinimum() const { return rangeMinimum; }
    int getRangeMaximum() const { return rangeMaximum; }
    int getFieldCount() const;
    PresentationTextDescriptor* getDescriptor() const { return descriptor; }

    // BPT, the PTX fields, EPT; -1 and nothing written when nothing was
    // added.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    struct Pending;

    // Starts a new PTX field when the estimate would take the current one
    // past the limit; true when a new field was started.
    bool makeRoom(unsigned int estimate);
    PresentationTextData* newField();
    void add(ControlSequence* sequence);
    // Adds the chunks of bytes as TRN or PTXNOP sequences; a field that
    // would pass the largest field length continues in a new one, which
    // starts with the text state when `restate` is set. UTF-16 text
    // (`utf16`) is cut between characters only: a chunk holds whole code
    // units and never half of a surrogate pair.
    void addChunks(const unsigned char* bytes, unsigned int n, bool transparent, bool ebcdic, bool translate,
                   bool restate, bool utf16 = false);
    // The text state in force, for a new field.
    void restateInto(bool font);
    void validate(ControlSequence* sequence, const char* label);
    void position(Pending& p, const Drawable& drawable, const char* label);
    void orientation(Pending& p, short iDeg, unsigned char iMin, short bDeg, unsigned char bMin, const char* label);
    void color(Pending& p, const Drawable& drawable, const char* label);
    void report(const char* name, int value, int minimum, int maximum);
    // The position, orientation and colour of a text or rule become the
    // state in force.
    void rememberPlacement(Pending& p);
    // Orientation and colour, each the new one or, in a new field, the one
    // in force.
    void addOrientationAndColor(Pending& p, bool fresh);

    ColorSfiType colorSfiType = COLOR_SFI_NONE;
    PresentationTextData* current = nullptr;
    // The last sequence of each kind added; held by the PTX fields.
    AMBControlSequence* lastAMB = nullptr;
    STOControlSequence* lastSTO = nullptr;
    ControlSequence* lastColor = nullptr; // the SEC or STC in force
    SCFLControlSequence* lastSCFL = nullptr;
    SVIControlSequence* lastSVI = nullptr;
    SIAControlSequence* lastSIA = nullptr;
    USCControlSequence* lastUSC = nullptr;
    OVSControlSequence* lastOVS = nullptr;
    Drawable::ColorSpace colorSpace = Drawable::NO_COLOR;
    unsigned long colorValue = 0;
    ContentList* fields = nullptr;
    unsigned short limit = 0;
    float scale = 1;
    int rangeMinimum = 0;
    int rangeMaximum = 32767;
    PresentationTextDescriptor* descriptor;
    std::string warnings;
};

} // namespace afp
} // namespace zor

#endif
