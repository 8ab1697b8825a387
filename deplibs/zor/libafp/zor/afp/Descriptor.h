// zor::afp::Descriptor: the base of the fields that describe a space in
// measurement units: page (PGD), presentation text (PTD), object area (OBD)
// and IM image input (IID). Unit bases: 0 ten inches, 1 ten centimetres.
#ifndef ZOR_AFP_DESCRIPTOR_H
#define ZOR_AFP_DESCRIPTOR_H

#include "StructuredField.h"

namespace zor {
namespace afp {

class Descriptor : public StructuredField {
public:
    Descriptor() = default;
    Descriptor(unsigned char xBase, unsigned char yBase, unsigned short xUnits, unsigned short yUnits,
               unsigned short xExtent, unsigned short yExtent)
        : xUnitBase(xBase), yUnitBase(yBase), xUnits(xUnits), yUnits(yUnits), xExtent(xExtent), yExtent(yExtent)
    {
    }
    ~Descriptor() override = default;

    void setXUnitBase(unsigned char value) { xUnitBase = value; }
    void setYUnitBase(unsigned char value) { yUnitBase = value; }
    void setXUnits(unsigned short value) { xUnits = value; }
    void setYUnits(unsigned short value) { yUnits = value; }
    void setXExtent(unsigned short value) { xExtent = value; }
    void setYExtent(unsigned short value) { yExtent = value; }
    unsigned char getXUnitBase() const { return xUnitBase; }
    unsigned char getYUnitBase() const { return yUnitBase; }
    unsigned short getXUnits() const { return xUnits; }
    unsigned short getYUnits() const { return yUnits; }
    unsigned short getXExtent() const { return xExtent; }
    unsigned short getYExtent() const { return yExtent; }

protected:
    // Bytes 8 to 19 of the PGD and PTD: unit bases, units per unit base and
    // the two extents as three-byte numbers.
    void putUnitsAndExtents(unsigned char* bytes) const
    {
        bytes[8] = xUnitBase;
        bytes[9] = yUnitBase;
        put16(bytes + 10, xUnits);
        put16(bytes + 12, yUnits);
        put24(bytes + 14, xExtent);
        put24(bytes + 17, yExtent);
    }
    // The info lines of the unit bases ("... : ten inches").
    static void logUnitBase(const char* label, unsigned char base);

private:
    unsigned char xUnitBase = 0;
    unsigned char yUnitBase = 0;
    unsigned short xUnits = 0;
    unsigned short yUnits = 0;
    unsigned short xExtent = 0;
    unsigned short yExtent = 0;
};

} // namespace afp
} // namespace zor

#endif
