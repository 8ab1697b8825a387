// The GOCA drawing orders of the AFP writer: one small write-only object
// per order, holding its parameters and writing one order (code, for long
// orders a length byte, then the parameters, big-endian).
//
// An order's length is evaluated once, when it is added to a Graphics Data
// field; an order whose length depends on its parameters (End Area data,
// points, process colour) must be complete by then. Orders never write the
// X'5A' introducer.
//
// Each template is a byte array whose first byte is the order's length plus
// one, followed by the order bytes with zeros for every parameter. The
// templates are read only: writers build the order in a buffer of their own.
#ifndef ZOR_AFP_GOCAORDERS_H
#define ZOR_AFP_GOCAORDERS_H

#include <vector>

#include "Writable.h"

namespace zor {
namespace afp {

extern const unsigned char GBAR[3];   // Begin Area
extern const unsigned char GEAR[3];   // End Area
extern const unsigned char GBSEG[15]; // Begin Segment
extern const unsigned char GSBMX[3];  // Set Background Mix
extern const unsigned char GSCP[7];   // Set Current Position
extern const unsigned char GSECOL[5]; // Set Extended Color
extern const unsigned char GSFLW[5];  // Set Fractional Line Width
extern const unsigned char GSLT[3];   // Set Line Type
extern const unsigned char GSLW[3];   // Set Line Width
extern const unsigned char GSPS[3];   // Set Pattern Set
extern const unsigned char GSPT[3];   // Set Pattern Symbol
extern const unsigned char GSPCOL[17]; // Set Process Color
extern const unsigned char GCLINE[3]; // Line at current position
extern const unsigned char GLINE[7];  // Line
// Orders that no class writes yet, for callers that build them by hand.
extern const unsigned char GNOP1[2], GCOMT[3], GSGCH[4], GSCOL[3], GSMX[3], GSAP[11], GSBCOL[3], GSMT[3],
    GSCC[11], GSCA[7], GSCH[7], GSMC[7], GSCS[3], GSCR[3], GSCD[3], GSMP[3], GSMS[3], GEPROL[3], GESEG[3],
    GCBOX[13], GCMARK[3], GCCHST[3], GCFLT[3], GCFARC[5], GCBIMG[9], GIMD[3], GEIMG[3], GCRLINE[3], GCPARC[17],
    GBOX[17], GMRK[7], GCHST[7], GFLT[7], GFARC[9], GBIMG[13], GRLINE[7], GPARC[21];

// A parameter with a two-byte length of its own.
class ExtendedSelfIdentifyingParameter : public Writable {
public:
    // The bytes the parameter writes; stored as its length.
    virtual unsigned short evaluateLength() = 0;
    unsigned short getLength() const { return length; }

protected:
    unsigned short length = 0;
};

class GOCAOrder : public ExtendedSelfIdentifyingParameter {
public:
    // 1 for the Begin Segment order, 0 for every other.
    virtual int getType() { return 0; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    // The debug line of an order's write: its name and the arguments.
    static void traceWrite(const char* qualified, DataStream* stream, unsigned short flags,
                           DNode<WritableContext>* from);
    // Logs the info line, then writes the evaluated length of bytes.
    int emit(DataStream* stream, const char* info, const unsigned char* bytes);
};

// The orders with one parameter byte after their code.
class ByteParameterOrder : public GOCAOrder {
public:
    unsigned short evaluateLength() override { return length = orderTemplate[0] - 1; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    // The template, the debug line and the info line are borrowed.
    ByteParameterOrder(const unsigned char* orderTemplate, const char* qualified, const char* info,
                       unsigned char value)
        : value(value), orderTemplate(orderTemplate), qualified(qualified), info(info)
    {
    }
    unsigned char value;

private:
    const unsigned char* orderTemplate;
    const char* qualified;
    const char* info;
};

class BeginAreaOrder : public ByteParameterOrder {
public:
    // Boundary lines drawn.
    BeginAreaOrder() : ByteParameterOrder(GBAR, "zor::afp::BeginAreaOrder::write", "GOCA: Begin Area", 0xC0) {}
    void setFlags(unsigned char flags) { value = flags; }
    unsigned char getFlags() const { return value; }
};

class EndAreaOrder : public GOCAOrder {
public:
    ~EndAreaOrder() override { delete[] data; }
    // A copy of count bytes; null or 0 keeps no data.
    void setData(const unsigned char* bytes, unsigned char count);
    const unsigned char* getData() const { return data; }
    unsigned char getDataLength() const { return count; }
    unsigned short evaluateLength() override { return length = (unsigned short)(2 + count); }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char* data = nullptr;
    unsigned char count = 0;
};

class SetBackgroundMixOrder : public ByteParameterOrder {
public:
    SetBackgroundMixOrder()
        : ByteParameterOrder(GSBMX, "zor::afp::SetBackgroundMixOrder::write", "GOCA: Set Background Mix", 0)
    {
    }
    void setMixMode(unsigned char mode) { value = mode; }
    unsigned char getMixMode() const { return value; }
};

class SetCurrentPositionOrder : public GOCAOrder {
public:
    void setXPosition(short value) { x = value; }
    void setYPosition(short value) { y = value; }
    short getXPosition() const { return x; }
    short getYPosition() const { return y; }
    unsigned short evaluateLength() override { return length = GSCP[0] - 1; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    short x = 0;
    short y = 0;
};

class SetExtendedColorOrder : public GOCAOrder {
public:
    // A two-byte standard OCA colour value.
    enum eColor : unsigned int {
        DEFAULT = 0xFF00, BLUE = 0xFF01, RED = 0xFF02, MAGENTA = 0xFF03, GREEN = 0xFF04, CYAN = 0xFF05,
        YELLOW = 0xFF06, WHITE = 0xFF07, BLACK = 0xFF08, DARK_BLUE = 0xFF09, ORANGE = 0xFF0A, PURPLE = 0xFF0B,
        DARK_GREEN = 0xFF0C, DARK_TURQUOISE = 0xFF0D, MUSTARD = 0xFF0E, GRAY = 0xFF0F, BROWN = 0xFF10
    };
    void setColor(eColor value) { color = value; }
    eColor getColor() const { return color; }
    unsigned short evaluateLength() override { return length = GSECOL[0] - 1; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    eColor color = eColor(0);
};

// Not part of MO:DCA IS/2: at compliance level 4 its length is 0 and its
// write refuses it with a warning.
class SetFractionalLineWidthOrder : public GOCAOrder {
public:
    void setIntegralMultiplier(unsigned char value) { integral = value; }
    void setFractionalMultiplier(unsigned char value) { fraction = value; }
    unsigned char getIntegralMultiplier() const { return integral; }
    // In 256ths of the normal width.
    unsigned char getFractionalMultiplier() const { return fraction; }
    unsigned short evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    int writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);

private:
    unsigned char integral = 0;
    unsigned char fraction = 0;
};

class SetLineTypeOrder : public ByteParameterOrder {
public:
    enum eLineType : unsigned int {
        DEFAULT = 0, DOTTED = 1, SHORT_DASHED = 2, DASH_DOT = 3, DOUBLE_DOTTED = 4, LONG_DASHED = 5,
        DASH_DOUBLE_DOT = 6, SOLID = 7, INVISIBLE = 8
    };
    SetLineTypeOrder() : ByteParameterOrder(GSLT, "zor::afp::SetLineTypeOrder::write", "GOCA: Set Line Type", DEFAULT)
    {
    }
    void setLineType(eLineType type) { value = (unsigned char)type; }
    eLineType getLineType() const { return eLineType(value); }
};

class SetLineWidthOrder : public ByteParameterOrder {
public:
    SetLineWidthOrder() : ByteParameterOrder(GSLW, "zor::afp::SetLineWidthOrder::write", "GOCA: Set Line Width", 0)
    {
    }
    void setIntegralMultiplier(unsigned char integral) { value = integral; }
    unsigned char getIntegralMultiplier() const { return value; }
};

class SetPatternSetOrder : public ByteParameterOrder {
public:
    SetPatternSetOrder() : ByteParameterOrder(GSPS, "zor::afp::SetPatternSetOrder::write", "GOCA: Set Pattern Set", 0)
    {
    }
    void setLocalID(unsigned char id) { value = id; }
    unsigned char getLocalID() const { return value; }
};

class SetPatternSymbolOrder : public ByteParameterOrder {
public:
    // 1 to 8 dotted patterns, 9 vertical, 10 horizontal, 11-14 diagonal
    // lines, 15 no fill, 16 solid fill.
    enum eSymbolCodePoint : unsigned int { DEFAULT = 0, NO_FILL = 15, SOLID_FILL = 16 };
    SetPatternSymbolOrder()
        : ByteParameterOrder(GSPT, "zor::afp::SetPatternSymbolOrder::write", "GOCA: Set Pattern Symbol", DEFAULT)
    {
    }
    void setSymbolCodePoint(eSymbolCodePoint symbol) { value = (unsigned char)symbol; }
    eSymbolCodePoint getSymbolCodePoint() const { return eSymbolCodePoint(value); }
};

// Opens every Graphics Data field: always 14 bytes.
class BeginSegmentOrder : public GOCAOrder {
public:
    int getType() override { return 1; }
    // At most four characters are kept; null keeps none.
    void setSegmentName(const char* name) { copyName(segmentName, name); }
    void setPredecessorSuccessorName(const char* name) { copyName(neighbourName, name); }
    const char* getSegmentName() const { return segmentName; }
    const char* getPredecessorSuccessorName() const { return neighbourName; }
    void setFlag1(unsigned char value) { flag1 = value; }
    void setFlag2(unsigned char value) { flag2 = value; }
    unsigned char getFlag1() const { return flag1; }
    unsigned char getFlag2() const { return flag2; }
    void setSegmentDataLength(unsigned short value) { dataLength = value; }
    unsigned short getSegmentDataLength() const { return dataLength; }
    void setEBCDICTranslationEncoding(bool on) { translate = on; }
    bool isEBCDICTranslationEncoding() const { return translate; }
    // Flag 2 bits: X'80' chained, X'10' prolog, X'06' new segment. A
    // setter given true sets its bits, and the query answers whether they
    // are set.
    void setChained(bool on) { setBits(0x80, on); }
    void setProlog(bool on) { setBits(0x10, on); }
    void setNew(bool on) { setBits(0x06, on); }
    bool isChained() const { return (flag2 & 0x80) != 0; }
    bool doesPrologExist() const { return (flag2 & 0x10) != 0; }
    bool isNew() const { return (flag2 & 0x06) == 0x06; }

    unsigned short evaluateLength() override { return length = 14; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    static void copyName(char* to, const char* name);
    void setBits(unsigned char bits, bool on) { flag2 = (unsigned char)(on ? flag2 | bits : flag2 & ~bits); }

    char segmentName[5] = {0};
    unsigned char flag1 = 0x00;
    unsigned char flag2 = 0x06;
    unsigned short dataLength = 0;
    char neighbourName[5] = {0};
    bool translate = false;
};

// One GOCA point in drawing-space coordinates.
struct _SPOINT {
    short x;
    short y;
};

// Orders that carry a list of points after their code and length byte: at
// most 63 points, so that the length byte stays at most 252.
class DummyPointsAtCPOrder : public GOCAOrder {
public:
    // The display name (used in the info line) and the template are
    // borrowed.
    DummyPointsAtCPOrder(const char* displayName, const unsigned char* orderTemplate)
        : displayName(displayName), orderTemplate(orderTemplate)
    {
    }
    // 0 when the point was added; 1, and nothing changed, when the order is
    // full.
    virtual int addPoint(_SPOINT point);
    unsigned short evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    virtual int capacity() const { return 63; }
    // The points written before the list: none here.
    virtual void putLeading(unsigned char*) const {}
    virtual int leadingSize() const { return 0; }

    const char* displayName;
    const unsigned char* orderTemplate;
    std::vector<_SPOINT> points;
};

// The same with an explicit first point, which counts as one of the 63.
class DummyPointsOrder : public DummyPointsAtCPOrder {
public:
    DummyPointsOrder(const char* displayName, const unsigned char* orderTemplate)
        : DummyPointsAtCPOrder(displayName, orderTemplate)
    {
    }
    void setFirstPoint(_SPOINT point) { first = point; }
    void setFirstPoint(short x, short y) { first = _SPOINT{x, y}; }
    _SPOINT getFirstPoint() const { return first; }
    short getFirstPointXPosition() const { return first.x; }
    short getFirstPointYPosition() const { return first.y; }

protected:
    int capacity() const override { return 62; }
    void putLeading(unsigned char* at) const override;
    int leadingSize() const override { return 4; }

private:
    _SPOINT first = {0, 0};
};

class LineAtCPOrder : public DummyPointsAtCPOrder {
public:
    LineAtCPOrder() : DummyPointsAtCPOrder("Line At CP", GCLINE) {}
    int addEndPoint(_SPOINT point) { return addPoint(point); }
    int addEndPoint(short x, short y) { return addPoint(_SPOINT{x, y}); }
};

class LineOrder : public DummyPointsOrder {
public:
    LineOrder() : DummyPointsOrder("Line", GLINE) {}
    int addEndPoint(_SPOINT point) { return addPoint(point); }
    int addEndPoint(short x, short y) { return addPoint(_SPOINT{x, y}); }
    void setFirstLineStartPoint(_SPOINT point) { setFirstPoint(point); }
    void setFirstLineStartPoint(short x, short y) { setFirstPoint(x, y); }
    _SPOINT getFirstLineStartPoint() const { return getFirstPoint(); }
    short getFirstLineStartPointXPosition() const { return getFirstPointXPosition(); }
    short getFirstLineStartPointYPosition() const { return getFirstPointYPosition(); }
};

// The drawing colour in one of five colour spaces. At compliance level 4
// it is written only when the output profile allows the full colour range
// for GOCA; otherwise its length is 0 and it writes nothing.
class SetProcessColorOrder : public GOCAOrder {
public:
    enum eColorSpace : unsigned char { RGB = 1, CMYK = 4, HIGHLIGHT = 6, CIELAB = 8, STANDARD_OCA = 0x40 };

    // RGB: red in the lowest byte; the others big-endian (CMYK C in the
    // highest byte; highlight colour number, coverage, shading; CIELab L, a,
    // b; standard OCA the low two bytes).
    void setColor(eColorSpace space, unsigned long value);
    unsigned long getColor() const;
    eColorSpace getColorSpace() const { return space; }
    unsigned short evaluateLength() override;
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    int writeModcaP(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    int writeModcaIS2(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);

private:
    static bool refusedAtLevel();
    // The order's bytes; returns the count.
    int fill(unsigned char* out) const;

    eColorSpace space = eColorSpace(0);
    unsigned char c[4] = {0, 0, 0, 0};
};

} // namespace afp
} // namespace zor

#endif
