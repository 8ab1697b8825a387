// The triplets the AFP input attaches to the fields it rebuilds from page
// definitions, maps and overlays: Resource Object Include (ROI, an overlay
// or page segment placed at an offset from a line), Margin Definition (MD),
// Page Count Control (PCC), Page Overlay Conditional Processing (POCP) and
// Resource Usage Attribute (RUA). The library's own writers never make
// them; a triplet read from input is written back byte for byte.
#ifndef ZOR_AFP_PAGEMAPTRIPLETS_H
#define ZOR_AFP_PAGEMAPTRIPLETS_H

#include "Triplet.h"

namespace zor {
namespace afp {

// Resource Object Include (X'6C'): 19 bytes, or 17 when no orientation is
// given. The name is written as its first 8 characters in EBCDIC, the rest
// of the 8 bytes X'00'.
class ROITriplet : public Triplet {
public:
    // The object types the input passes.
    static const unsigned char OBJECT_PAGE_SEGMENT = 0x5F;
    static const unsigned char OBJECT_OVERLAY = 0xDF;
    // The orientation of a triplet that gives none.
    static const unsigned short NO_ORIENTATION = 0xFFFF;

    ROITriplet() = default;
    ~ROITriplet() override;

    void setObjectType(unsigned char type) { objectType = type; }
    // A copy is kept, so the reader's buffer may go; null clears it.
    void setObjectName(const char* name);
    void setRelativeIAxisOffset(short offset) { iOffset = offset; }
    void setRelativeBAxisOffset(short offset) { bOffset = offset; }
    void setObjectOrientation(unsigned short orientation) { this->orientation = orientation; }
    unsigned char getObjectType() const { return objectType; }
    const char* getObjectName() const { return name; }
    short getRelativeIAxisOffset() const { return iOffset; }
    short getRelativeBAxisOffset() const { return bOffset; }
    unsigned short getObjectOrientation() const { return orientation; }

    unsigned char evaluateLength() override { return length = orientation == NO_ORIENTATION ? 17 : 19; }
    int getType() override { return 0x6C; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char objectType = 0;
    char* name = nullptr;
    short iOffset = 0;
    short bOffset = 0;
    unsigned short orientation = NO_ORIENTATION;
};

// Margin Definition (X'7F'), 14 bytes: the text orientation (its low 32
// bits) and the four margins.
class MDTriplet : public Triplet {
public:
    MDTriplet() = default;
    void setTextOrientation(unsigned long value) { textOrientation = value; }
    void setLeftMargin(unsigned short value) { left = value; }
    void setTopMargin(unsigned short value) { top = value; }
    void setRightMargin(unsigned short value) { right = value; }
    void setBottomMargin(unsigned short value) { bottom = value; }
    unsigned long getTextOrientation() const { return textOrientation; }
    unsigned short getLeftMargin() const { return left; }
    unsigned short getTopMargin() const { return top; }
    unsigned short getRightMargin() const { return right; }
    unsigned short getBottomMargin() const { return bottom; }

    unsigned char evaluateLength() override { return length = 14; }
    int getType() override { return 0x7F; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned long textOrientation = 0;
    unsigned short left = 0;
    unsigned short top = 0;
    unsigned short right = 0;
    unsigned short bottom = 0;
};

// Page Count Control (X'7C'), 7 bytes: the page number (bytes 2-3), a
// reserved X'00' (byte 4), the count control (byte 5) and the count flags
// (byte 6), the layout the AFP input reads.
class PCCTriplet : public Triplet {
public:
    enum eCountControl : unsigned char { CC_STOP = 0, CC_RESUME = 1, CC_CONTINUE = 2, CC_RESET = 3, CC_NONE = 0xFF };

    PCCTriplet() = default;
    void setPageNumber(unsigned short number) { pageNumber = number; }
    // Values outside the list are kept as read.
    void setCountControl(eCountControl control) { countControl = control; }
    void setCountFlags(unsigned char flags) { countFlags = flags; }
    unsigned short getPageNumber() const { return pageNumber; }
    eCountControl getCountControl() const { return countControl; }
    unsigned char getCountFlags() const { return countFlags; }

    unsigned char evaluateLength() override { return length = 7; }
    int getType() override { return 0x7C; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short pageNumber = 0;
    eCountControl countControl = CC_NONE;
    unsigned char countFlags = 0;
};

// Page Overlay Conditional Processing (X'46'), 4 bytes: overlay type and
// level.
class POCPTriplet : public Triplet {
public:
    enum OverlayType : int { OVERLAY_NORMAL = 0, OVERLAY_ANNOTATION = 1, OVERLAY_REDACTION = 2 };

    POCPTriplet() = default;
    explicit POCPTriplet(OverlayType type) : overlayType(type) {}
    void setOverlayType(OverlayType type) { overlayType = type; }
    void setLevel(unsigned char value) { level = value; }
    OverlayType getOverlayType() const { return overlayType; }
    unsigned char getLevel() const { return level; }

    unsigned char evaluateLength() override { return length = 4; }
    int getType() override { return 0x46; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    OverlayType overlayType = OVERLAY_NORMAL;
    unsigned char level = 0;
};

// Resource Usage Attribute (X'47'), 3 bytes: the frequency of use.
class RUATriplet : public Triplet {
public:
    enum Frequency : int { FREQUENCY_LOW = 0x00, FREQUENCY_HIGH = 0xFF };

    RUATriplet() = default;
    explicit RUATriplet(Frequency frequency) : frequency(frequency) {}
    void setFrequency(Frequency value) { frequency = value; }
    Frequency getFrequency() const { return frequency; }

    unsigned char evaluateLength() override { return length = 3; }
    int getType() override { return 0x47; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    Frequency frequency = FREQUENCY_LOW;
};

} // namespace afp
} // namespace zor

#endif
