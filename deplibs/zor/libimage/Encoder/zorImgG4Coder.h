// zorImgG4Coder: a bilevel page coded row by row as CCITT Group 4 (T.6)
// data, the strip of a TIFF page: each row against the row before it (the
// first against a white one), the end of the data marked by two ends of line
// and the last byte filled with zeros. A set bit is a black pel, the first
// pel of a row the highest bit of its first byte. The coding decisions are
// those of the TIFF library's coder, so a page codes to the same bytes.
#ifndef ZORIMGG4CODER_H
#define ZORIMGG4CODER_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct zorFaxCodes;

class zorImgG4Coder {
public:
    // width: pels a row (at least 1).
    explicit zorImgG4Coder(uint32_t width);

    // A row of (width + 7) / 8 bytes; bits past the width are not read.
    void addRow(const unsigned char* row);
    // Ends the data; the coded bytes, which stay until the coder goes.
    const std::vector<unsigned char>& finish();

private:
    void put(uint32_t bits, int length);
    void putRun(uint32_t run, bool black);
    void findChanges();
    void codeRow();

    const zorFaxCodes& faxCodes;
    uint32_t width;
    size_t rowBytes;
    // The row being coded, followed by room for a whole 64-bit word past
    // its end.
    std::vector<unsigned char> current;
    // Where the pels of the row being coded and of the one before it change
    // colour, each list followed by the width three times.
    std::vector<uint32_t> currentChanges;
    std::vector<uint32_t> referenceChanges;
    std::vector<unsigned char> coded;
    uint64_t pending = 0;
    int pendingBits = 0;
    bool finished = false;
};

#endif
