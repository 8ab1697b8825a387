// zilcli: reaches the image processor from the shell, for tests and for
// looking at images by hand.
//
//   zilcli info FILE                      the record, then PageCount,
//                                         SegmentCount, Decoder
//   zilcli decode FILE OUT                the bitmap as PBM, PGM, PPM or PAM
//   zilcli encode FILE OUT --as T         one encode of the current image
//   zilcli best FILE OUT --as T1,T2,...   best match; prints Chosen= and Size=
//   zilcli pages FILE OUT --as T          every page through an output
//                                         processor
// Options: --type N, --page N, --tile N, --segment N, --mask, --param ID=V,
// --global ID=V, --log LEVEL. An image library failure prints its message on
// standard error and exits 1; a thrown text exits 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

namespace {

// Carries the command line from parse to run, which does all the work: it sets the logger and
// global parameters, loads the file into memory, builds one processor on it, moves to the wanted
// page and segment and then runs the command. A number of -1 means the option was not given, so 0
// stays a real page, tile, type or log level. parse checks the plain arguments and --as before run
// sees them. Wrong usage and file errors leave through std::exit, while library failures travel as
// exceptions to main, which turns them into exit codes.
struct Options {
    std::string command, file, out;
    std::vector<int> as;
    int type = -1, page = -1, tile = -1, segment = -1, log = -1;
    bool mask = false;
    std::vector<std::pair<int, std::string>> params, globals;
};

// Writes each message just as it is passed, adding no newline. Standard error keeps the log apart
// from results such as Chosen= on standard output.
class StderrLogger final : public zorImgLogger {
public:
    explicit StderrLogger(ZORIMG_LOGLEVEL level) : zorImgLogger(level) {}
    void writeMsg(char* message) override { std::fputs(message, stderr); }
};

// Being noreturn lets parse, idValue and run end a path with this call and no return value. The
// code 64 stays apart from the 1 and 2 that main returns for thrown failures.
[[noreturn]] void usage()
{
    std::fputs("usage: zilcli info|decode|encode|best|pages FILE [OUT] [--as T[,T...]] [--type N] [--page N]\n"
               "       [--tile N] [--segment N] [--mask] [--param ID=V] [--global ID=V] [--log LEVEL]\n",
               stderr);
    std::exit(64);
}

// Tells whole numbers from texts, so that run can pick between the int and the text form of a
// parameter: "300" and "-5" are numbers, "30x" and the empty text are not.
bool isNumber(const std::string& s)
{
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 10);
    return !s.empty() && *end == 0;
}

// Splits at the first '=', so the value may hold further ones: "5=a=b" gives 5 and "a=b". An empty
// value is accepted, a missing '=' is not.
std::pair<int, std::string> idValue(const char* text)
{
    const char* eq = std::strchr(text, '=');
    if (eq == nullptr)
        usage();
    return {std::atoi(std::string(text, eq).c_str()), eq + 1};
}

// Options and plain arguments may be mixed in any order; only the order of the plain ones counts:
// command, FILE, OUT.
Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on past the value, so the main loop doesn't read it again as an option or a file
        // name. A value that starts with "--" is therefore taken as it stands.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        if (a == "--as") {
            std::string list = next();
            // For "30,8" the first pass finds the comma at 2, stores 30 and goes on from 3. The
            // second finds no comma, and substr with its oversized count stops at the end of the
            // text and stores 8.
            for (size_t from = 0; from <= list.size();) {
                size_t comma = list.find(',', from);
                o.as.push_back(std::atoi(list.substr(from, comma - from).c_str()));
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        } else if (a == "--type") {
            o.type = std::atoi(next());
        } else if (a == "--page") {
            o.page = std::atoi(next());
        } else if (a == "--tile") {
            o.tile = std::atoi(next());
        } else if (a == "--segment") {
            o.segment = std::atoi(next());
        } else if (a == "--mask") {
            o.mask = true;
        } else if (a == "--param") {
            o.params.push_back(idValue(next()));
        } else if (a == "--global") {
            o.globals.push_back(idValue(next()));
        } else if (a == "--log") {
            o.log = std::atoi(next());
        } else if (a.compare(0, 2, "--") == 0) {
            // Only a double dash marks an option; an argument with a single dash counts as plain.
            usage();
        } else {
            plain.push_back(a);
        }
    }
    if (plain.size() < 2)
        usage();
    o.command = plain[0];
    o.file = plain[1];
    if (plain.size() > 2)
        o.out = plain[2];
    // An unknown command also needs OUT here; run turns it away later.
    bool needsOut = o.command != "info";
    bool needsAs = o.command == "encode" || o.command == "best" || o.command == "pages";
    if ((needsOut && o.out.empty()) || (needsAs && o.as.empty()))
        usage();
    return o;
}

std::vector<unsigned char> readAll(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(66);
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// Replaces the file's content; length 0 leaves an empty file and doesn't touch data, which may
// then be null.
void writeAll(const std::string& path, const unsigned char* data, size_t length)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && (length == 0 || std::fwrite(data, 1, length, f) == length);
    // The null test comes first because fclose must not get a null pointer. The result of fclose
    // counts too, since buffered bytes may reach the disk only then and fail there.
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
        std::perror(path.c_str());
        std::exit(73);
    }
}

void printInfo(zorImgProcessor& p)
{
    _zorImgInfo* i = p.getInfo();
    // One Name=value line for each field, which scripts can search. The tests compare the start of
    // this output, so the order of the first lines matters. The long long casts match %lld
    // whatever the fields' own types are.
    std::printf("Type=%d\nWidth=%d\nHeight=%d\nCompression=%d\nBitsPerPixel=%d\nBitsPerSample=%d\n"
                "SamplesPerPixel=%d\nBandCount=%d\nXResolution=%d\nYResolution=%d\nColorCount=%d\n"
                "Photometric=%d\nFillOrder=%d\nRelativeResolution=%d\nStripCount=%d\nPredictor=%d\n"
                "TileHorizontalOffset=%lld\nTileVerticalOffset=%lld\nDataPadded=%d\nTiled=%d\nTileCount=%d\n"
                "TileWidth=%d\nTileHeight=%d\nTileAcross=%d\nTileDown=%d\nEdgeTileWidth=%d\nEdgeTileHeight=%d\n"
                "Transparent=%d\nTransparencyType=%d\nTransparentColor=%d,%d,%d\nTransparentColorIndex=%lld\n"
                "Orientation=%d\nExtraSamples=%d\nUnspecifiedExtraSamples=%d\nExtraSampleBits=%d\n"
                "AlphaBitsPerPixel=%d\nAssociatedAlpha=%d\n",
                i->Type, i->Width, i->Height, i->Compression, i->BitsPerPixel, i->BitsPerSample, i->SamplesPerPixel,
                i->BandCount, i->XResolution, i->YResolution, i->ColorCount, i->Photometric, i->FillOrder,
                i->RelativeResolution, i->StripCount, i->Predictor,
                static_cast<long long>(i->TileHorizontalOffset), static_cast<long long>(i->TileVerticalOffset),
                i->DataPadded, i->Tiled, i->TileCount, i->TileWidth, i->TileHeight, i->TileAcross, i->TileDown,
                i->EdgeTileWidth, i->EdgeTileHeight, i->Transparent, i->TransparencyType, i->TransparentColor.Red,
                i->TransparentColor.Green, i->TransparentColor.Blue, static_cast<long long>(i->TransparentColorIndex),
                i->Orientation, i->ExtraSamples, i->UnspecifiedExtraSamples, i->ExtraSampleBits, i->AlphaBitsPerPixel,
                i->AssociatedAlpha);
    std::printf("PageCount=%d\nSegmentCount=%d\nDecoder=%s\n", p.getPageCount(), p.getSegmentCount(),
                p.getDecoder()->getTypeString());
}

// The bitmap top row first: PBM for 1 bit (black by the colour table), PGM
// for 8 bits with a grey table, PAM CMYK for 32 bits, else PPM.
void writeNetpbm(const _zorImgDIB* dib, const std::string& path)
{
    const tagBITMAPINFOHEADER& h = *dib->Header;
    // A width or height below zero becomes 0, which gives a picture with a header and no pixels.
    int w = h.biWidth > 0 ? h.biWidth : 0, ht = h.biHeight > 0 ? h.biHeight : 0, bpp = h.biBitCount;
    // Bytes from one row to the next in Bits. Every branch below steps by it, so pixel x of row y
    // is found from rowSize * y.
    size_t rowSize = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(w, bpp));
    std::string out;
    char head[128];
    // 24-bit pixels are copied as three bytes in stored order; smaller depths go through the
    // colour table.
    auto rgbOf = [&](const unsigned char* row, int x, unsigned char* rgb) {
        if (bpp == 24) {
            std::memcpy(rgb, row + 3 * x, 3);
            return;
        }
        const _zorRGBQuad& q = dib->ColorTable[zorImgDIBUtils::getPixelIndex(row, x, bpp)];
        rgb[0] = q.Red;
        rgb[1] = q.Green;
        rgb[2] = q.Blue;
    };
    // Only 8-bit bitmaps are tested, and one entry with unequal parts ends the scan, sending the
    // picture to the PPM branch.
    bool grayTable = bpp == 8;
    for (int i = 0; grayTable && i < 256; ++i) {
        const _zorRGBQuad& q = dib->ColorTable[i];
        grayTable = q.Red == q.Green && q.Green == q.Blue;
    }
    if (bpp == 1) {
        std::snprintf(head, sizeof head, "P4\n%d %d\n", w, ht);
        out = head;
        // PBM: a set bit is black.
        bool zeroIsBlack = dib->ColorTable[0].Red + dib->ColorTable[0].Green + dib->ColorTable[0].Blue <
                           dib->ColorTable[1].Red + dib->ColorTable[1].Green + dib->ColorTable[1].Blue;
        for (int y = 0; y < ht; ++y)
            for (size_t k = 0; k < rowSize; ++k) {
                // Bytes are copied whole, eight pixels at a time. When entry 0 is the darker one
                // each byte is inverted, so 0xF0 goes out as 0x0F; the spare bits after the last
                // pixel flip with the rest.
                unsigned char b = dib->Bits[rowSize * static_cast<size_t>(y) + k];
                out.push_back(static_cast<char>(zeroIsBlack ? ~b : b));
            }
    } else if (grayTable) {
        std::snprintf(head, sizeof head, "P5\n%d %d\n255\n", w, ht);
        out = head;
        // The table's grey is written, not the index: if entry 0 holds 255, a pixel of 0 comes out
        // as 255.
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(static_cast<char>(dib->ColorTable[dib->Bits[rowSize * static_cast<size_t>(y) + static_cast<size_t>(x)]].Red));
    } else if (bpp == 32) {
        std::snprintf(head, sizeof head, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", w, ht);
        out = head;
        // The rows follow each other without gaps in Bits, so one append takes them all,
        // unchanged.
        out.append(reinterpret_cast<const char*>(dib->Bits), rowSize * static_cast<size_t>(ht));
    } else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24) {
        std::snprintf(head, sizeof head, "P6\n%d %d\n255\n", w, ht);
        out = head;
        for (int y = 0; y < ht; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char rgb[3];
                rgbOf(dib->Bits + rowSize * static_cast<size_t>(y), x, rgb);
                out.append(reinterpret_cast<const char*>(rgb), 3);
            }
    } else {
        std::fprintf(stderr, "zilcli: no picture format for %d bits per pixel\n", bpp);
        std::exit(65);
    }
    writeAll(path, reinterpret_cast<const unsigned char*>(out.data()), out.size());
}

int run(const Options& o)
{
    // Declared before the processor p: locals are destroyed in reverse order, so the logger
    // outlives it.
    std::unique_ptr<StderrLogger> logger;
    if (o.log >= 0) {
        logger.reset(new StderrLogger(o.log));
        zorImgProcessor::setLogger(logger.get());
    }
    // Global parameters are set before the constructor below gets the data, so they are already in
    // place when it runs.
    for (const auto& g : o.globals) {
        if (isNumber(g.second))
            zorImgProcessor::setGlobalParameter(static_cast<ZORIMG_PARAM>(g.first), std::atoi(g.second.c_str()));
        else
            zorImgProcessor::setGlobalParameter(static_cast<ZORIMG_PARAM>(g.first), g.second.c_str());
    }
    // The processor reads from memory: bare bitmap blocks have no file form.
    std::vector<unsigned char> data = readAll(o.file);
    data.push_back(0); // room for an empty file
    // Leaves out the added byte: a file of 3 bytes makes a vector of 4 and a length of 3, an empty
    // file a length of 0 with a pointer that still isn't null.
    unsigned long length = static_cast<unsigned long>(data.size() - 1);
    std::unique_ptr<zorImgProcessor> p(o.type >= 0
                                           ? new zorImgProcessor(static_cast<ZORIMG_IMGTYPE>(o.type), data.data(), length)
                                           : new zorImgProcessor(data.data(), length));
    for (const auto& v : o.params) {
        if (isNumber(v.second))
            p->setParameter(static_cast<ZORIMG_PARAM>(v.first), std::atoi(v.second.c_str()));
        else
            p->setParameter(static_cast<ZORIMG_PARAM>(v.first), v.second.c_str());
    }
    // The page is chosen first, so that the segment steps and the bitmap calls below start from
    // it.
    if (o.page >= 0)
        p->readPageInfo(o.page);
    // Segments are reached one step at a time: --segment 2 makes two calls, while 0 and the
    // default -1 make none.
    for (int i = 0; i < o.segment; ++i)
        p->readNextSegment();
    if (o.command == "info") {
        printInfo(*p);
        return 0;
    }
    // --mask wins over --tile when both are given.
    auto bitmap = [&]() -> _zorImgDIB* {
        if (o.mask)
            return p->getMaskDIBData();
        if (o.tile >= 0)
            return p->getDIBDataForTileImage(o.tile);
        return p->getDIBData();
    };
    if (o.command == "decode") {
        _zorImgDIB* dib = bitmap();
        if (dib == nullptr) {
            std::fputs("zilcli: no bitmap\n", stderr);
            return 1;
        }
        writeNetpbm(dib, o.out);
        return 0;
    }
    if (o.command == "encode") {
        // Only the first type of --as is used here; parse has made sure that there is one.
        p->encode(o.out.c_str(), static_cast<ZORIMG_ENCODETYPE>(o.as[0]));
        return 0;
    }
    if (o.command == "best") {
        std::vector<ZORIMG_ENCODETYPE> list;
        for (int t : o.as)
            list.push_back(static_cast<ZORIMG_ENCODETYPE>(t));
        // encode gets the address of chosen and of the other results, and they are read only after
        // it returns.
        ZORIMG_ENCODETYPE chosen = static_cast<ZORIMG_ENCODETYPE>(32);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        _zorImgInfo* info = nullptr;
        p->encode(&out, &size, list.data(), static_cast<int>(list.size()), &chosen, 0, &info);
        // The caller owns both results: the buffer is freed with delete[] and the record with
        // delete when the branch ends.
        std::unique_ptr<unsigned char[]> owned(out);
        std::unique_ptr<_zorImgInfo> ownedInfo(info);
        writeAll(o.out, out, out != nullptr ? size : 0);
        std::printf("Chosen=%d\nSize=%lu\n", static_cast<int>(chosen), size);
        return 0;
    }
    if (o.command == "pages") {
        zorImgFileIOStream stream(o.out.c_str(), ZORIMG_SRM_OPRN_WRITE);
        zorImgProcessor out(&stream, static_cast<ZORIMG_ENCODETYPE>(o.as[0]));
        for (const auto& v : o.params)
            if (isNumber(v.second))
                out.setParameter(static_cast<ZORIMG_PARAM>(v.first), std::atoi(v.second.c_str()));
        std::unique_ptr<_zorImgInfo> first;
        // Goes on while the read calls return 0; any other value ends the loop.
        for (int rc = p->readFirst(); rc == 0; rc = p->readNext()) {
            _zorImgDIB* dib = p->getDIBData();
            std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
            if (!first) {
                // The output opens with the first page's record.
                first.reset(new _zorImgInfo(*info));
                out.initialize(first.get());
            }
            // Each page is opened with its own record, encoded and closed before the next is read.
            out.pageInitialize(info.get());
            out.encode(dib);
            out.pageFinalize();
        }
        // The output is finalized while its stream is still open; close comes after.
        out.finalize();
        stream.close();
        return 0;
    }
    // Reached for an unknown command only after the file was loaded, so a file that can't be
    // opened exits with 66 first.
    usage();
}

} // namespace

int main(int argc, char** argv)
{
    Options o = parse(argc, argv);
    try {
        return run(o);
    } catch (zorImgException* e) {
        // The exception is thrown as a pointer, so it is printed before the delete that frees it.
        // A null message prints an empty line.
        std::fprintf(stderr, "%s\n", e->getExcMsg() != nullptr ? e->getExcMsg() : "");
        delete e;
        return 1;
    } catch (const char* text) {
        std::fprintf(stderr, "%s\n", text);
        return 2;
    }
}
