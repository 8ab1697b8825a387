/*
 * Converts the metrics records to and from their packed file bytes, and manages the three texts
 * that go with them. A single field list per record drives both directions: a Reader or Writer is
 * applied to the fields in turn, and each call moves a shared cursor on by the size of that field.
 * The caller's buffer must hold the whole record, since the cursor knows no end.
 */
#include "zorType1PFMRecords.h"

#include <cstdio>
#include <cstring>

#include "zorUtils.h"

namespace {

// Walks the record's bytes in field order, reading or writing.
class FieldCursor {
public:
    explicit FieldCursor(unsigned char* bytes) : p(bytes) {}
    template <class T> void get(T& v)
    {
        // Fields have at most four bytes, so 32 bits hold them. The bytes 38 FF give 0xFF38, which
        // becomes 65336 in a uint16_t and -200 in an int16_t.
        uint32_t u = 0;
        for (size_t i = 0; i < sizeof(T); i++)
            u |= (uint32_t)p[i] << (8 * i);
        v = (T)u;
        p += sizeof(T);
    }
    template <class T> void put(T v)
    {
        // Negative values wrap to their two's complement: -200 becomes 0xFFFFFF38, and its low two
        // bytes go out as 38 FF.
        uint32_t u = (uint32_t)v;
        for (size_t i = 0; i < sizeof(T); i++)
            p[i] = (unsigned char)(u >> (8 * i));
        p += sizeof(T);
    }
    void getText(char* text, size_t n)
    {
        std::memcpy(text, p, n);
        p += n;
    }
    void putText(const char* text, size_t n)
    {
        std::memcpy(p, text, n);
        p += n;
    }

private:
    unsigned char* p;
};

// One list of the header's fields for both directions.
template <class H, class Op> void headerFields(H& h, Op&& op)
{
    // The order and declared types of these fields are the file layout, adding up to 147 bytes.
    // The comma operator guarantees left to right; moving a field or changing its width shifts all
    // that follow.
    op(h.dfVersion), op(h.dfSize), op(h.dfCopyright), op(h.dfType), op(h.dfPoints), op(h.dfVertRes),
        op(h.dfHorizRes), op(h.dfAscent), op(h.dfInternalLeading), op(h.dfExternalLeading), op(h.dfItalic),
        op(h.dfUnderline), op(h.dfStrikeOut), op(h.dfWeight), op(h.dfCharSet), op(h.dfPixWidth),
        op(h.dfPixHeight), op(h.dfPitchAndFamily), op(h.dfAvgWidth), op(h.dfMaxWidth), op(h.dfFirstChar),
        op(h.dfLastChar), op(h.dfDefaultChar), op(h.dfBreakChar), op(h.dfWidthBytes), op(h.dfDevice),
        op(h.dfFace), op(h.dfBitsPointer), op(h.dfBitsOffset), op(h.dfSizeFields), op(h.dfExtMetricsOffset),
        op(h.dfExtentTable), op(h.dfOriginTable), op(h.dfPairKernTable), op(h.dfTrackKernTable),
        op(h.dfDriverInfo), op(h.dfReserved);
}

template <class E, class Op> void etmFields(E& e, Op&& op)
{
    op(e.etmSize), op(e.etmPointSize), op(e.etmOrientation), op(e.etmMasterHeight), op(e.etmMinScale),
        op(e.etmMaxScale), op(e.etmMasterUnits), op(e.etmCapHeight), op(e.etmXHeight), op(e.etmLowerCaseAscent),
        op(e.etmLowerCaseDescent), op(e.etmSlant), op(e.etmSuperScript), op(e.etmSubScript),
        op(e.etmSuperScriptSize), op(e.etmSubScriptSize), op(e.etmUnderlineOffset), op(e.etmUnderlineWidth),
        op(e.etmDoubleUpperUnderlineOffset), op(e.etmDoubleLowerUnderlineOffset),
        op(e.etmDoubleUpperUnderlineWidth), op(e.etmDoubleLowerUnderlineWidth), op(e.etmStrikeOutOffset),
        op(e.etmStrikeOutWidth), op(e.etmKernPairs), op(e.etmKernTracks);
}

struct Reader {
    FieldCursor& c;
    template <class T> void operator()(T& v) { c.get(v); }
    // The non-template overload wins for the 60-byte text, which is copied raw and need not end in
    // a zero.
    void operator()(char (&text)[60]) { c.getText(text, sizeof text); }
};

struct Writer {
    FieldCursor& c;
    template <class T> void operator()(const T& v) { c.put(v); }
    void operator()(const char (&text)[60]) { c.putText(text, sizeof text); }
};

} // namespace

void ZOR_FONT_PFM_Header::fromBytes(const unsigned char* b)
{
    // The cast only satisfies the cursor's pointer type; Reader never writes through it.
    FieldCursor c(const_cast<unsigned char*>(b));
    headerFields(*this, Reader{c});
}

void ZOR_FONT_PFM_Header::toBytes(unsigned char* b) const
{
    FieldCursor c(b);
    headerFields(*this, Writer{c});
}

void ZOR_FONT_PFM_ExtTextMetrics::fromBytes(const unsigned char* b)
{
    FieldCursor c(const_cast<unsigned char*>(b));
    etmFields(*this, Reader{c});
}

void ZOR_FONT_PFM_ExtTextMetrics::toBytes(unsigned char* b) const
{
    FieldCursor c(b);
    etmFields(*this, Writer{c});
}

tagZOR_FONT_PFM_PSInfo::tagZOR_FONT_PFM_PSInfo() : deviceName{0}, faceName(nullptr), driverInfo(nullptr)
{
    // Starts both texts as empty strings instead of null. The pointers are nulled first because
    // the setters pass the old value to copyText.
    setFaceName(nullptr);
    setDriverInfo(nullptr);
}

tagZOR_FONT_PFM_PSInfo::~tagZOR_FONT_PFM_PSInfo()
{
    // Both members are public, so a pointer stored in them directly must come from new[].
    delete[] faceName;
    delete[] driverInfo;
}

void tagZOR_FONT_PFM_PSInfo::setDeviceName(const char* text)
{
    std::snprintf(deviceName, sizeof deviceName, "%s", text != nullptr ? text : "");
}

void tagZOR_FONT_PFM_PSInfo::setFaceName(const char* text)
{
    faceName = zorUtils::copyText(faceName, text != nullptr ? text : "");
}

void tagZOR_FONT_PFM_PSInfo::setDriverInfo(const char* text)
{
    driverInfo = zorUtils::copyText(driverInfo, text != nullptr ? text : "");
}
