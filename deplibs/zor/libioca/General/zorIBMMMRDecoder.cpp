// CCITT decoding of IOCA bilevel data: IBM MMR (one MH row, then T.6 rows
// without end-of-line codes), plain G4 MMR (T.6) and G3 MH (T.4 1-D). Rows
// come out (width + 7) / 8 bytes, most significant bit first, set bits black.
// The row decoders are table-driven over a bit accumulator that holds the
// stream's first bit at its low end.
#include "zorFaxTables.h"
#include "zorIOCAInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tiffio.h>
#include <utility>

namespace {

// Runs of a row (alternating white, black, ... from white) and the
// reference row of two-dimensional coding.
struct _zorCCITTState {
    const unsigned char* bitMap = nullptr; // bit order table for the input bytes
    uint32_t data = 0;                     // bit accumulator
    int bit = 0;                           // bits held
    int EOLcnt = 0;                        // the last row ended on an end-of-line code
    uint32_t* runs = nullptr;              // one block: current runs, then reference runs
    uint32_t* curruns = nullptr;
    uint32_t* refruns = nullptr;
    uint32_t nruns = 0;                    // entries of each half
};

struct _zorCCITT {
    _zorCCITTState* state = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t fillOrder = 1;
    const char* imageName = "";
    int32_t row = -1;
    const unsigned char* data = nullptr;
    int64_t remaining = 0;
    const unsigned char* cursor = nullptr;
    const zorCCITTPaddedHooks* hooks = nullptr; // padded-data test only
    const char* module = "";
};

// Rows wider than this are refused before the run arrays are sized.
const uint32_t kMaxWidth = 1u << 20;

} // namespace

static char sLastCCITTErrorMsg[256] = "";
// The row being decoded, shared by the jobs of this process: allocRowBuffer replaces it and
// CCITTCleanup frees it, so two jobs may not overlap.
static unsigned char* pbyRowbuf = nullptr;
// Set only while findImageWidthFromMMRData runs; through it badLength stores the width it found.
static _zorIOCA* pmWidthSearchHandle = nullptr;

// Points to the static buffer, so the text lasts until the next failure that writes one. Ends of
// data and wrong row lengths go to the trace alone.
const char* getLastCCITTErrorMsg()
{
    return sLastCCITTErrorMsg;
}

// Allocation failures: the text names only the image.
static void setLastError(const char* prefix, const char* format, const char* name)
{
    snprintf(sLastCCITTErrorMsg, sizeof sLastCCITTErrorMsg, format, name);
    addFormattedToTrace(2, "%s%s", prefix, sLastCCITTErrorMsg);
}

// ---- set-up and clean-up -----------------------------------------------------------

static void CCITTCleanup(_zorCCITT* job)
{
    if (job->state != nullptr) {
        // curruns and refruns trade places between rows, so the block is freed through runs, which
        // keeps its start.
        free(job->state->runs);
        free(job->state);
        job->state = nullptr;
    }
    free(pbyRowbuf);
    pbyRowbuf = nullptr;
}

// Starts a stream: an empty accumulator and, for two-dimensional data, an all-white reference row.
// ccittDataPadded calls it again when row 1 opens another strip.
static void CCITTPreDecode(_zorCCITT* job)
{
    _zorCCITTState* sp = job->state;
    sp->data = 0;
    sp->bit = 0;
    sp->EOLcnt = 0;
    // Unless the fill order is 2, bytes are mirrored, so that their most significant bit, first in
    // the stream, lands at bit 0: 0x80 becomes 0x01.
    sp->bitMap = TIFFGetBitRevTable(job->fillOrder != 2);
    if (sp->refruns != nullptr) {
        // The imaginary row above the first one: a white run of the full width and an empty black
        // run.
        sp->refruns[0] = job->width;
        sp->refruns[1] = 0;
    }
}

// Answers 1 on success, else a ZIOCA code. The state is attached to the job before the runs are
// allocated, so the caller's CCITTCleanup also frees a half-finished set-up.
static int InitCCITT(_zorCCITT* job, bool twoDimensional)
{
    if (job->width == 0 || job->width > kMaxWidth)
        return ZIOCA_MMR_PARAMS;
    _zorCCITTState* sp = static_cast<_zorCCITTState*>(calloc(1, sizeof(_zorCCITTState)));
    if (sp == nullptr) {
        setLastError("zorIBMMMRDecoder:InitCCITT() ", "ImageName=%s, Memory allocation failed(2)", job->imageName);
        return ZIOCA_NO_MEMORY;
    }
    job->state = sp;
    uint32_t rounded = (job->width + 31) / 32 * 32;
    // Width 100 gives 2 * 128 + 3 = 259 entries for each half in two dimensions and 103 in one.
    // setValue checks this limit for each run it stores.
    sp->nruns = (twoDimensional ? 2 * rounded : job->width) + 3;
    sp->runs = static_cast<uint32_t*>(calloc(twoDimensional ? 2 * sp->nruns : sp->nruns, sizeof(uint32_t)));
    if (sp->runs == nullptr) {
        setLastError("zorIBMMMRDecoder:CCITTSetupState() ", "ImageName=%s, Memory allocation failed(1)",
                     job->imageName);
        return ZIOCA_NO_MEMORY;
    }
    sp->curruns = sp->runs;
    sp->refruns = twoDimensional ? sp->runs + sp->nruns : nullptr;
    CCITTPreDecode(job);
    return 1;
}

// ---- one row -------------------------------------------------------------------------

namespace {

enum { ROW_OK = 1, ROW_EOF = -1 };

// Decodes one row of a job into runs, then bits.
class zorRowDecoder {
public:
    // One object serves one row: position, run count and open run start at 0, while the
    // accumulator, end-of-line flag and run arrays live in the state and carry over. thisrun is
    // fixed here, so after a swap of the arrays a new object or a new thisrun is needed.
    zorRowDecoder(_zorCCITT* job)
        : job(job), sp(job->state), tables(zorGetFaxTables()), lastx(job->width),
          thisrun(sp->curruns), pa(0), a0(0), RunLength(0)
    {
    }

    int decode1D(unsigned char* buffer, bool skipTagBit);
    int decode2D(unsigned char* buffer, bool ibmMode);
    int skipEOL();
    // The padded-data test's steps: row 0 as a G3 row (1D, or by its tag
    // bit for 2D data), and the end-of-line ahead of row 1.
    int paddedRow0(unsigned char* buffer, bool twoDimensional);
    int paddedSync();

private:
    // Tops the accumulator up to n bits; past the data missing bits are
    // zeros, and only an empty accumulator is the end of the data.
    bool needBits(int n)
    {
        while (sp->bit < n) {
            if (job->remaining <= 0) {
                if (sp->bit == 0)
                    return false;
                // Claims the missing bits without touching data, whose bits above the held ones
                // are zero already. With 3 bits left and 12 wanted, a short code at the very end
                // can still be found.
                sp->bit = n;
                return true;
            }
            sp->data |= static_cast<uint32_t>(sp->bitMap[*job->cursor++]) << sp->bit;
            sp->bit += 8;
            job->remaining--;
        }
        return true;
    }
    uint32_t getBits(int n) const { return sp->data & ((1u << n) - 1); }
    void clrBits(int n)
    {
        sp->bit -= n;
        sp->data >>= n;
    }
    // Looks at n bits but consumes just the code's own: V0 is found with 7 bits and takes 1.
    const zorFaxTableEntry* lookup(const zorFaxTableEntry* table, int n)
    {
        const zorFaxTableEntry* entry = table + getBits(n);
        clrBits(entry->Width);
        return entry;
    }

    // Stores the open run plus x as one entry. a0 moves by x alone, as make-up and pass codes have
    // moved it already: for 100 white pels, code 64 sets a0 and RunLength to 64, then 36 stores
    // 100 and takes a0 to 100. A full array or a length outside 32 bits answers false and changes
    // nothing.
    bool setValue(int64_t x)
    {
        if (pa >= sp->nruns || RunLength + x < 0 || RunLength + x > 0xFFFFFFFFll)
            return false;
        thisrun[pa++] = static_cast<uint32_t>(RunLength + x);
        a0 += x;
        RunLength = 0;
        return true;
    }
    bool syncEOL(bool skipTagBit);
    void badLength();
    void cleanupRuns();
    void fillRuns(unsigned char* buffer);
    int unexpected();
    int prematureEOF(unsigned char* buffer, bool twoDimensional);
    int expandRun(const zorFaxTableEntry* table, int bits, zorFaxState terminating, zorFaxState makeUp,
                  bool endOfLineEndsRow);
    int expand1D(unsigned char* buffer);

    _zorCCITT* job;
    _zorCCITTState* sp;
    const zorFaxTables& tables;
    int64_t lastx;
    uint32_t* thisrun;
    uint32_t pa; // runs of the row so far
    int64_t a0;  // position
    // Pels of the current run not yet stored, already counted in a0.
    int64_t RunLength;
};

// Moves past the next end-of-line code, and past its tag bit if asked. False means the data ended
// first.
bool zorRowDecoder::syncEOL(bool skipTagBit)
{
    // With EOLcnt set, the row before has already consumed the eleven zeros through the run table,
    // so the search is skipped.
    if (sp->EOLcnt == 0) {
        for (;;) {
            if (!needBits(11))
                return false;
            if (getBits(11) == 0)
                break;
            // Slides one bit at a time, since the code may start at any bit. Once found, the zeros
            // are not consumed here; the loops below take them together with any fill.
            clrBits(1);
        }
    }
    for (;;) {
        if (!needBits(8))
            return false;
        if (getBits(8) != 0)
            break;
        clrBits(8);
    }
    while (getBits(1) == 0)
        clrBits(1);
    clrBits(1);
    sp->EOLcnt = 0;
    if (skipTagBit) {
        if (!needBits(1))
            return false;
        clrBits(1);
    }
    return true;
}

// Reports a row of the wrong length without failing it. The padded-data test gets it through its
// hook, a width search stores the length as the tile's actualWidth, and other jobs only trace it.
void zorRowDecoder::badLength()
{
    const char* what = a0 < lastx ? "Premature EOL" : "Line length mismatch";
    if (job->hooks != nullptr) {
        job->hooks->badLength(job->hooks->context, job->module, static_cast<uint32_t>(job->row),
                              static_cast<uint32_t>(a0 < 0 ? 0 : a0), static_cast<uint32_t>(lastx));
        return;
    }
    _zorIOCA* handle = pmWidthSearchHandle;
    if (handle != nullptr && handle->currentTile != nullptr && handle->currentTile->props != nullptr &&
        handle->mode == ZIOCA_MODE_WIDTH_SEARCH) {
        // cleanupRuns calls this before it trims, so a0 still is the decoded length: a row of 1728
        // pels read with a trial width of 2000 stores 1728.
        handle->currentTile->props->actualWidth = static_cast<uint64_t>(a0 < 0 ? 0 : a0);
        addFormattedToTrace(2, " %s at scanline %d (ActualWidth:%lu, ByteAlignedWidth:%lu)", what, job->row,
                            static_cast<unsigned long>(a0), static_cast<unsigned long>(lastx));
        return;
    }
    addFormattedToTrace(2, "zorIBMMMRDecoder:CCITTBadLength() ImageName=%s, %s at scanline %d (got %lu, expected %lu)",
                        job->imageName, what, job->row, static_cast<unsigned long>(a0),
                        static_cast<unsigned long>(lastx));
}

// Closes an open run and makes the row exactly the width long.
void zorRowDecoder::cleanupRuns()
{
    if (RunLength != 0 && !setValue(0))
        RunLength = 0;
    if (a0 == lastx)
        return;
    badLength();
    // Too long: whole runs are dropped from the end. At width 100, runs 60 and 50 become 60 alone,
    // a0 falls from 110 to 60, and the next step fills the rest.
    while (a0 > lastx && pa > 0)
        a0 -= thisrun[--pa];
    if (a0 < lastx) {
        if (a0 < 0)
            a0 = 0;
        // The filler has to be white, an even entry. After the single run 60 an empty black run
        // goes in first, giving 60, 0, 40.
        if ((pa & 1) != 0 && pa < sp->nruns)
            thisrun[pa++] = 0;
        if (pa < sp->nruns) {
            thisrun[pa++] = static_cast<uint32_t>(lastx - a0);
            a0 = lastx;
        }
    }
    // If the width still is not met, for instance because no entry was free, the row becomes one
    // white run, so that the runs sum to the width.
    if (a0 != lastx) {
        pa = 0;
        thisrun[pa++] = static_cast<uint32_t>(lastx);
        thisrun[pa++] = 0;
        a0 = lastx;
    }
}

// Sets the bits of the odd, black runs only, so the buffer must arrive zeroed. Runs are cut at the
// width, which keeps the writes inside the row.
void zorRowDecoder::fillRuns(unsigned char* buffer)
{
    if ((pa & 1) != 0 && pa < sp->nruns)
        thisrun[pa++] = 0;
    int64_t x = 0;
    for (uint32_t i = 0; i < pa && x < lastx; i++) {
        int64_t run = thisrun[i];
        if (x + run > lastx)
            run = lastx - x;
        if ((i & 1) != 0 && run > 0) {
            int64_t from = x, to = x + run;
            // Single bits up to a byte border, then whole bytes, then the rest: a black run of 16
            // from x 5 sets bits 5 to 7, byte 1, and bits 16 to 20.
            while (from < to && (from & 7) != 0) {
                buffer[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
                from++;
            }
            if (to - from >= 8) {
                memset(buffer + (from >> 3), 0xFF, static_cast<size_t>((to - from) >> 3));
                from += (to - from) & ~static_cast<int64_t>(7);
            }
            while (from < to) {
                buffer[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
                from++;
            }
        }
        x += run;
    }
}

// Ends a row at a code that does not fit. The runs are squared up to the width, but the buffer is
// not filled.
int zorRowDecoder::unexpected()
{
    if (job->hooks != nullptr)
        job->hooks->badCode(job->hooks->context, job->module, static_cast<uint32_t>(job->row),
                            static_cast<uint32_t>(a0 < 0 ? 0 : a0));
    snprintf(sLastCCITTErrorMsg, sizeof sLastCCITTErrorMsg, "ImageName=%s, Bad code word at scanline %d (XPos=%lu)",
             job->imageName, job->row, static_cast<unsigned long>(a0 < 0 ? 0 : a0));
    addFormattedToTrace(2, "%s", sLastCCITTErrorMsg);
    cleanupRuns();
    return ZIOCA_CCITT_BAD_CODE;
}

int zorRowDecoder::prematureEOF(unsigned char* buffer, bool twoDimensional)
{
    if (job->hooks != nullptr)
        job->hooks->prematureEOF(job->hooks->context, job->module, static_cast<uint32_t>(job->row),
                                 static_cast<uint32_t>(a0 < 0 ? 0 : a0));
    addFormattedToTrace(2, "zorIBMMMRDecoder:CCITTPrematureEOF() ImageName=%s, Premature EOF at scanline %d (x %lu)",
                        job->imageName, job->row, static_cast<unsigned long>(a0 < 0 ? 0 : a0));
    if (!twoDimensional)
        addFormattedToTrace(2, "Premature EOF while applying CCITT G3 1D decompression ");
    // The pels read so far are painted although the row counts as failed; the callers copy a row
    // only on ROW_OK.
    cleanupRuns();
    fillRuns(buffer);
    if (twoDimensional && needBits(13)) {
        // After an end of line inside the row its eleven zeros are gone, so a closing pair of
        // end-of-line codes leaves 1, eleven zeros and 1, which is 0x1001 with the first bit
        // lowest. A different value is traced and does not alter the result.
        if (getBits(13) != 0x1001 && isTraceOn())
            addFormattedToTrace(2, "Bad RTC\n");
        clrBits(13);
    }
    return ROW_EOF;
}

// One run of one colour: make-up codes add up, a terminating code ends it.
// 1 done, 0 a bad code, -1 the end of the data, 2 an end of line (only
// where one-dimensional rows allow it).
int zorRowDecoder::expandRun(const zorFaxTableEntry* table, int bits, zorFaxState terminating, zorFaxState makeUp,
                             bool endOfLineEndsRow)
{
    for (;;) {
        if (!needBits(bits))
            return -1;
        const zorFaxTableEntry* entry = lookup(table, bits);
        // The look-up has consumed the eleven zeros; the flag tells the next syncEOL not to search
        // for them.
        if (entry->State == S_EOL && endOfLineEndsRow) {
            sp->EOLcnt = 1;
            return 2;
        }
        if (entry->State == terminating)
            return setValue(entry->Param) ? 1 : 0;
        if (entry->State != makeUp && entry->State != S_MakeUp)
            return 0;
        a0 += entry->Param;
        RunLength += entry->Param;
    }
}

int zorRowDecoder::decode1D(unsigned char* buffer, bool skipTagBit)
{
    // Each one-dimensional row is expected after an end-of-line code. If none is found, neither
    // runs nor buffer are touched.
    if (!syncEOL(skipTagBit)) {
        addFormattedToTrace(2, "Premature EOF while applying CCITT G3 1D decompression ");
        return ROW_EOF;
    }
    return expand1D(buffer);
}

// The row ends when its runs reach the width or when an end-of-line code comes early; a full row
// does not read the code after it.
int zorRowDecoder::expand1D(unsigned char* buffer)
{
    for (;;) {
        // A white run, then a black one.
        for (int colour = 0; colour < 2; colour++) {
            int run = colour == 0 ? expandRun(tables.White, 12, S_TermW, S_MakeUpW, true)
                                  : expandRun(tables.Black, 13, S_TermB, S_MakeUpB, true);
            if (run < 0)
                return prematureEOF(buffer, false);
            if (run == 0)
                return unexpected();
            if (run == 2 || a0 >= lastx)
                goto done;
        }
        // A zero black run after a zero white run codes nothing.
        if (pa >= 2 && thisrun[pa - 1] == 0 && thisrun[pa - 2] == 0)
            pa -= 2;
    }
done:
    // A wrong length is mended here, and the row still counts as ROW_OK.
    cleanupRuns();
    fillRuns(buffer);
    if (pa < sp->nruns)
        thisrun[pa++] = 0; // the closing change, for a row that follows as reference
    return ROW_OK;
}

// Builds the row from its differences to refruns: b1 follows the colour changes of the reference,
// pb is the next reference run to add, and the parity of pa gives the current colour. On ROW_OK
// the finished row becomes the reference for the next one.
int zorRowDecoder::decode2D(unsigned char* buffer, bool ibmMode)
{
    uint32_t* refruns = sp->refruns;
    const uint32_t refEnd = sp->nruns;
    uint32_t pb = 0;
    int64_t b1 = refruns[pb++];
    // The first changing element on the reference row right of a0 and of the
    // other colour; false when the reference runs are exhausted.
    auto checkB1 = [&]() {
        // At the start b1 is taken as it is: a reference row that opens with black has its first
        // change at 0, equal to a0, and must not be skipped.
        if (pa == 0)
            return true;
        while (b1 <= a0 && b1 < lastx) {
            if (pb + 1 >= refEnd)
                return false;
            // Two runs at a time, to stay on changes of the same colour.
            b1 += static_cast<int64_t>(refruns[pb]) + refruns[pb + 1];
            pb += 2;
        }
        return true;
    };
    auto nextRef = [&](int64_t* value) {
        if (pb >= refEnd)
            return false;
        *value = refruns[pb++];
        return true;
    };
    while (a0 < lastx) {
        if (!needBits(7))
            return prematureEOF(buffer, true);
        const zorFaxTableEntry* entry = lookup(tables.Main, 7);
        int64_t step = 0;
        switch (entry->State) {
        case S_Pass:
            if (!checkB1() || !nextRef(&step))
                return unexpected();
            // b1 moves to the end of the next reference run. Nothing is stored, so the colour
            // stays: with a0 10, b1 20 and a reference run of 5, RunLength grows by 15 and a0
            // becomes 25.
            b1 += step;
            RunLength += b1 - a0;
            a0 = b1;
            if (!nextRef(&step))
                return unexpected();
            b1 += step;
            break;
        case S_Horiz: {
            // The two runs start with the colour now due, and the colour due after them is the
            // same again.
            bool blackFirst = (pa & 1) != 0;
            for (int half = 0; half < 2; half++) {
                bool black = blackFirst ? half == 0 : half == 1;
                int run = black ? expandRun(tables.Black, 13, S_TermB, S_MakeUpB, false)
                                : expandRun(tables.White, 12, S_TermW, S_MakeUpW, false);
                if (run < 0)
                    return prematureEOF(buffer, true);
                if (run == 0)
                    return unexpected();
            }
            if (!checkB1())
                return unexpected();
            break;
        }
        case S_V0:
            if (!checkB1() || !setValue(b1 - a0) || !nextRef(&step))
                return unexpected();
            b1 += step;
            break;
        case S_VR:
            // The change lies Param pels right of b1: with a0 30, b1 40 and Param 2 the run is 12.
            // The colour has turned, so b1 moves on by one reference run.
            if (!checkB1() || !setValue(b1 - a0 + entry->Param) || !nextRef(&step))
                return unexpected();
            b1 += step;
            break;
        case S_VL:
            if (!checkB1() || b1 < a0 + static_cast<int64_t>(entry->Param) ||
                !setValue(b1 - a0 - entry->Param) || pb == 0)
                return unexpected();
            // As the new change lies left of b1, the reference change before b1 may still be ahead
            // of a0. With reference changes at 38 and 40 and a new change at 37, b1 goes back to
            // 38.
            b1 -= refruns[--pb];
            break;
        case S_Ext: {
            // Kept for the message, as setValue moves a0 to the width.
            int64_t at = a0;
            if (!setValue(lastx - a0))
                return unexpected();
            snprintf(sLastCCITTErrorMsg, sizeof sLastCCITTErrorMsg,
                     "ImageName=%s, Uncompressed data (not supported) at scanline %d (XPos=%lu)", job->imageName,
                     job->row, static_cast<unsigned long>(at < 0 ? 0 : at));
            addFormattedToTrace(2, "%s", sLastCCITTErrorMsg);
            cleanupRuns();
            return ZIOCA_CCITT_UNCOMPRESSED;
        }
        case S_EOL:
            // The rest of the end-of-line code must be zeros.
            if (!needBits(4))
                return prematureEOF(buffer, true);
            if (getBits(4) != 0)
                return unexpected();
            clrBits(4);
            if (!setValue(lastx - a0))
                return unexpected();
            sp->EOLcnt = 1;
            // An end of line inside two-dimensional data ends it as the end
            // of the data does.
            return prematureEOF(buffer, true);
        default:
            return unexpected();
        }
    }
    if (RunLength != 0) {
        if (RunLength + a0 < lastx) {
            // The row must close with a vertical 0.
            if (!needBits(1))
                return prematureEOF(buffer, true);
            if (getBits(1) == 0)
                return unexpected();
            clrBits(1);
        }
        if (!setValue(0))
            return unexpected();
    }
    // IBM rows are not squared up to the width: no length report is made, and pels past the width
    // are cut by fillRuns in the bits alone.
    if (!ibmMode)
        cleanupRuns();
    fillRuns(buffer);
    if (pa < sp->nruns)
        thisrun[pa++] = 0; // imaginary change for the reference
    std::swap(sp->curruns, sp->refruns);
    return ROW_OK;
}

int zorRowDecoder::paddedRow0(unsigned char* buffer, bool twoDimensional)
{
    // The tag bit is left in place, because for two-dimensional data it decides how the row is
    // read: 1 for one-dimensional, 0 for two-dimensional.
    if (!syncEOL(false)) {
        cleanupRuns();
        return ROW_EOF;
    }
    bool oneDimensional = true;
    if (twoDimensional) {
        if (!needBits(1)) {
            cleanupRuns();
            return ROW_EOF;
        }
        oneDimensional = getBits(1) != 0;
        clrBits(1);
    }
    return oneDimensional ? expand1D(buffer) : decode2D(buffer, false);
}

// Works like syncEOL but tells whether bits were dropped on the way: 1 if so, 0 if the closing 1
// follows at once on eleven zeros that row 0 consumed, ROW_EOF if the data ends.
int zorRowDecoder::paddedSync()
{
    int result = 0;
    bool ok = true;
    if (sp->EOLcnt == 0) {
        for (;;) {
            if (!(ok = needBits(11)))
                break;
            if (getBits(11) == 0)
                break;
            clrBits(1);
            result = 1;
        }
    }
    while (ok) {
        if (!(ok = needBits(8)))
            break;
        if (getBits(8) != 0)
            break;
        clrBits(8);
        result = 1;
    }
    if (!ok) {
        cleanupRuns();
        return ROW_EOF;
    }
    while (getBits(1) == 0) {
        clrBits(1);
        result = 1;
    }
    clrBits(1);
    sp->EOLcnt = 0;
    return result;
}

int zorRowDecoder::skipEOL()
{
    // decode1D leaves row 0 in curruns, so it is made the reference here. thisrun has to follow,
    // or cleanupRuns would overwrite that reference when no end of line is found.
    std::swap(sp->curruns, sp->refruns);
    thisrun = sp->curruns;
    if (!syncEOL(true)) {
        addFormattedToTrace(2, "zorIBMMMRDecoder:skipEOLF() ImageName=%s, Premature EOF while skipping EOL",
                            job->imageName);
        cleanupRuns();
        return ROW_EOF;
    }
    return ROW_OK;
}

} // namespace

static int rowInRange(_zorCCITT* job, int index, const char* prefix)
{
    if (index < 0 || static_cast<uint32_t>(index) >= job->height) {
        snprintf(sLastCCITTErrorMsg, sizeof sLastCCITTErrorMsg, "ImageName=%s, Row %lu out of range, maximum rows:%lu",
                 job->imageName, static_cast<unsigned long>(index), static_cast<unsigned long>(job->height));
        addFormattedToTrace(2, "%s%s", prefix, sLastCCITTErrorMsg);
        return ZIOCA_CCITT_ROW_RANGE;
    }
    return ROW_OK;
}

static int decompressG3Line(_zorCCITT* job, int index, unsigned char* buffer, bool skipTagBit)
{
    int check = rowInRange(job, index, "zorIBMMMRDecoder:decompressG3Line() ");
    if (check != ROW_OK)
        return check;
    job->row = index;
    int result = zorRowDecoder(job).decode1D(buffer, skipTagBit);
    job->row = index + 1;
    return result;
}

static int decompressG4Line(_zorCCITT* job, int index, unsigned char* buffer, bool ibmMode)
{
    int check = rowInRange(job, index, "zorIBMMMRDecoder:decompressG4Line() ");
    if (check != ROW_OK)
        return check;
    job->row = index;
    int result = zorRowDecoder(job).decode2D(buffer, ibmMode);
    job->row = index + 1;
    return result;
}

static void startJob(_zorCCITT* job, const unsigned char* data, uint64_t length, const char* name, uint32_t width,
                     uint32_t height, int fillOrder)
{
    job->width = width;
    job->height = height;
    job->fillOrder = static_cast<uint16_t>(fillOrder);
    job->imageName = name != nullptr ? name : "";
    job->row = -1;
    job->data = data;
    job->cursor = data;
    // Null data counts as empty, so the first read reports the end of the data.
    job->remaining = data != nullptr ? static_cast<int64_t>(length > INT64_MAX ? INT64_MAX : length) : 0;
}

static bool allocRowBuffer(uint32_t width)
{
    free(pbyRowbuf);
    pbyRowbuf = static_cast<unsigned char*>(calloc((width + 7) / 8 + 1, 1));
    return pbyRowbuf != nullptr;
}

int decodeIBMMMR(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
                 int fillOrder, unsigned char* output, uint64_t* bytesWritten, bool ignoreErrors, int64_t* rowsDecoded)
{
    *rowsDecoded = 0;
    if (output == nullptr) {
        addFormattedToTrace(2, "zorIBMMMRDecoder:decompressIBMMMR() Invalid parameters passed to IBM MMR decompression.");
        return ZIOCA_MMR_PARAMS;
    }
    *bytesWritten = 0;
    _zorCCITT job;
    startJob(&job, data, length, name, width, height, fillOrder);
    if (width == 0 || width > kMaxWidth || height == 0)
        return ZIOCA_MMR_PARAMS;
    if (!allocRowBuffer(width)) {
        setLastError("zorIBMMMRDecoder:decompressIBMMMR() ", "ImageName=%s, Memory allocation failed(10)",
                     job.imageName);
        return ZIOCA_NO_MEMORY;
    }
    int init = InitCCITT(&job, true);
    if (init != 1) {
        CCITTCleanup(&job);
        return init == ZIOCA_NO_MEMORY ? ZIOCA_NO_MEMORY : ZIOCA_MMR_PARAMS;
    }
    const uint64_t rowBytes = (width + 7) / 8;
    int result = 1;
    uint64_t copied = 0;
    if (decompressG3Line(&job, 0, pbyRowbuf, true) != ROW_OK) {
        result = ZIOCA_MMR_FAILED;
    } else {
        memcpy(output, pbyRowbuf, rowBytes);
        copied = rowBytes;
        *rowsDecoded = 1;
        // Needed even when the height is 1: without an end of line after row 0 the call fails.
        if (zorRowDecoder(&job).skipEOL() != ROW_OK) {
            result = ZIOCA_MMR_FAILED;
        } else {
            for (uint32_t index = 1; index < height; index++) {
                memset(pbyRowbuf, 0, rowBytes);
                if (decompressG4Line(&job, static_cast<int>(index), pbyRowbuf, true) != ROW_OK) {
                    result = ZIOCA_MMR_FAILED;
                    break;
                }
                memcpy(output + copied, pbyRowbuf, rowBytes);
                copied += rowBytes;
                (*rowsDecoded)++;
            }
        }
    }
    // After a failure bytes are reported only if errors are ignored and more than row 0 came out:
    // failing at row 5 of an image 1728 wide gives 5 * 216 = 1080. The answer stays a failure code
    // either way.
    if (result == 1 || ignoreErrors)
        *bytesWritten = result == 1 || *rowsDecoded > 1 ? copied : 0;
    CCITTCleanup(&job);
    return result;
}

// Plain G4 (twoDimensional) or G3 MH data, every row decoded alike.
static int decodePlain(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
                       int fillOrder, unsigned char* output, uint64_t* bytesWritten, bool twoDimensional)
{
    const char* prefix = twoDimensional ? "zorIBMMMRDecoder:decompressG4MMR() " : "zorIBMMMRDecoder:decompressG31D() ";
    if (output == nullptr) {
        addFormattedToTrace(2, twoDimensional
                                   ? "zorIBMMMRDecoder:decompressG4MMR() Invalid parameters passed to G4 decompression."
                                   : "zorIBMMMRDecoder:decompressG31D() Invalid parameters passed to G31D decompression");
        return twoDimensional ? ZIOCA_G4_PARAMS : ZIOCA_G31D_PARAMS;
    }
    *bytesWritten = 0;
    _zorCCITT job;
    startJob(&job, data, length, name, width, height, fillOrder);
    if (width == 0 || width > kMaxWidth)
        return twoDimensional ? ZIOCA_G4_PARAMS : ZIOCA_G31D_PARAMS;
    if (!allocRowBuffer(width)) {
        setLastError(prefix, twoDimensional ? "ImageName=%s, Memory allocation failed(7)"
                                            : "ImageName=%s, Memory allocation failed(4)",
                     job.imageName);
        return ZIOCA_NO_MEMORY;
    }
    int init = InitCCITT(&job, twoDimensional);
    if (init != 1) {
        CCITTCleanup(&job);
        return init;
    }
    const uint64_t rowBytes = (width + 7) / 8;
    int result = 1;
    // Height 0 runs no row and succeeds with 0 bytes. The first failing row ends the loop, and its
    // own code is the answer.
    for (uint32_t index = 0; index < height && result == 1; index++) {
        memset(pbyRowbuf, 0, rowBytes);
        int row = twoDimensional ? decompressG4Line(&job, static_cast<int>(index), pbyRowbuf, false)
                                 : decompressG3Line(&job, static_cast<int>(index), pbyRowbuf, false);
        if (row != ROW_OK)
            result = row;
        else
            memcpy(output + index * rowBytes, pbyRowbuf, rowBytes);
    }
    // After a failure the count stays 0, although earlier rows have been copied to output.
    if (result == 1)
        *bytesWritten = static_cast<uint64_t>(height) * rowBytes;
    CCITTCleanup(&job);
    return result;
}

int decodeG4MMR(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
                int fillOrder, unsigned char* output, uint64_t* bytesWritten)
{
    return decodePlain(data, length, name, width, height, fillOrder, output, bytesWritten, true);
}

// Each row must follow an end-of-line code, with no tag bit after it.
int decodeG31D(const unsigned char* data, uint64_t length, const char* name, uint32_t width, uint32_t height,
               int fillOrder, unsigned char* output, uint64_t* bytesWritten)
{
    return decodePlain(data, length, name, width, height, fillOrder, output, bytesWritten, false);
}

// Reads row 0 with a trial width and leaves the length found in the current tile's actualWidth.
// badLength stores it only if the handle's mode is ZIOCA_MODE_WIDTH_SEARCH.
int findImageWidthFromMMRData(_zorIOCA* handle, const unsigned char* data, uint64_t length, const char* name,
                              uint32_t width, uint32_t height, int fillOrder)
{
    pmWidthSearchHandle = handle;
    _zorCCITT job;
    // With a height of 0, rowInRange would refuse row 0.
    startJob(&job, data, length, name, width, height == 0 ? 1 : height, fillOrder);
    int result = 1;
    if (width == 0 || width > kMaxWidth) {
        result = ZIOCA_MMR_PARAMS;
    } else if (!allocRowBuffer(width)) {
        setLastError("zorIBMMMRDecoder:findImageWidthFromMMRData() ",
                     "ImageName=%s, Memory allocation failed while allocating buffer for decoded row.", job.imageName);
        result = ZIOCA_NO_MEMORY;
    } else if (InitCCITT(&job, true) != 1) {
        result = ZIOCA_MMR_PARAMS;
    } else {
        // badLength runs only for a different length, so the trial width is the answer unless it
        // stores another.
        if (handle != nullptr && handle->currentTile != nullptr && handle->currentTile->props != nullptr)
            handle->currentTile->props->actualWidth = width;
        if (decompressG3Line(&job, 0, pbyRowbuf, true) != ROW_OK)
            result = ZIOCA_MMR_FAILED;
    }
    // Reached on each path past the start, so a wrong row length in a later job does not write to
    // this handle.
    pmWidthSearchHandle = nullptr;
    CCITTCleanup(&job);
    return result;
}

// Answers -1 when row 0 or the end of line after it cannot be read, else what paddedSync found
// ahead of row 1 or, for a one-row image, 1 when bytes remain after the row.
int ccittDataPadded(const unsigned char* strip0, uint64_t length0, const unsigned char* strip1, uint64_t length1,
                    uint32_t width, uint32_t imageLength, int fillOrder, bool twoDimensional,
                    const zorCCITTPaddedHooks* hooks)
{
    _zorCCITT job;
    startJob(&job, strip0, length0, "", width, imageLength == 0 ? 1 : imageLength, fillOrder);
    job.hooks = hooks;
    job.module = twoDimensional ? "Fax3DataPadded2D" : "Fax3DataPadded1D";
    if (width == 0 || width > kMaxWidth || strip0 == nullptr)
        return -1;
    if (!allocRowBuffer(width) || InitCCITT(&job, twoDimensional) != 1) {
        CCITTCleanup(&job);
        return -1;
    }
    int result = -1;
    job.row = 0;
    int row0 = zorRowDecoder(&job).paddedRow0(pbyRowbuf, twoDimensional);
    // A bad code word ends row 0 like its end-of-line would.
    if (row0 == ROW_OK || row0 == ZIOCA_CCITT_BAD_CODE) {
        if (imageLength == 1) {
            result = job.remaining > 0 ? 1 : 0;
        } else {
            if (strip1 != nullptr) {
                // Row 1 opens the next strip: its decoding starts afresh.
                job.data = strip1;
                job.cursor = strip1;
                job.remaining = static_cast<int64_t>(length1 > INT64_MAX ? INT64_MAX : length1);
                CCITTPreDecode(&job);
            }
            job.row = 1;
            // Without a second strip the end-of-line flag of row 0 still holds; with one,
            // CCITTPreDecode has cleared it.
            result = zorRowDecoder(&job).paddedSync();
        }
    }
    CCITTCleanup(&job);
    return result;
}
