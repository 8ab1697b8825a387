/*
 * Builds one image object from the fields of an IOCA image, up to its EIM. parseFor() wraps
 * parse(), which picks a handler by field type and leaves the environment group to a loop of its
 * own that runs until EOG. The handlers share currentField, the image being built and pictureData,
 * where the contents of the IPDs gather until endImageObject() gives them to the image. The
 * picture data stays encoded; only its depth is looked up. checkAndAddEncoding() stands apart from
 * this flow and works on a buffer of its caller.
 */
#include "zorIocaParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorImgException.h"
#include "zorImgIOCADecoder.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorTripletParser.h"
#include "zorUtils.h"

namespace
{
// Field types in the form getSFTypeID() returns them, without the X'D3' byte that opens an AFP
// structured field identifier.
constexpr unsigned int kEIM = 0xA9FB;
constexpr unsigned int kIPD = 0xEEFB;
constexpr unsigned int kMIO = 0xABFB;
constexpr unsigned int kIDD = 0xA6FB;

zorLogStream* iocaDetailLog()
{
    return zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
}

// A line for the detail log and, unless quiet, the console.
void reportError(const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in it cannot be
    // taken for a conversion.
    if (zorLogStream* log = iocaDetailLog())
        log->logInfo("%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR, "%s\n", text);
}

// The result is a format with one %02d, to be logged together with the number of the set. Null
// means the set is not known, and the caller reports that instead.
const char* functionSetText(unsigned int set)
{
    switch (set) {
    case 0: return "IOCA Function Set (FS00-Standalone) : %02d";
    case 10: return "IOCA Function Set (FS10-Presentation Level, not tiled) : %02d";
    case 11: return "IOCA Function Set (FS11-Presentation Level, not tiled) : %02d";
    case 20: return "IOCA Function Set (FS20-Library/Resource) : %02d";
    case 40: return "IOCA Function Set (FS40-Presentation Level, tiled) : %02d";
    case 42: return "IOCA Function Set (FS42-Presentation Level, tiled) : %02d";
    case 45: return "IOCA Function Set (FS45-Presentation Level, tiled) : %02d";
    default: return nullptr;
    }
}
} // namespace

zorIocaParser::zorIocaParser() : image(nullptr)
{
    initialize();
}

zorIocaParser::~zorIocaParser() = default;

// Called by the constructor and at the start of each parse, so picture data left from an earlier
// image cannot run into the next. The default colours are not touched.
void zorIocaParser::initialize()
{
    pictureData.clear();
    image = nullptr;
}

// Lends the caller's default colour to this parser and passes back what the image left there,
// which objectAreaDescriptor() may have changed. If parse() throws, the caller's colours stay as
// they were.
zorImageObject* zorIocaParser::parseFor(zorAFPParser* caller, zorStructuredField* bim)
{
    setPPDefColor(caller->getPPDefColor());
    setPPDefColorSpace(caller->getPPDefColorSpace());
    zorImageObject* result = parse(bim);
    caller->setPPDefColor(getPPDefColor());
    caller->setPPDefColorSpace(getPPDefColorSpace());
    return result;
}

// The returned image belongs to the caller. While fields are being read built owns it, so an
// exception frees it, and the member image is just a borrowed pointer for the handlers.
zorImageObject* zorIocaParser::parse(zorStructuredField* bim)
{
    bool dev = devTrace(2);
    if (dev)
        std::fprintf(pSTDERR, "[IocaParser]: (Begin): parse\n");
    initialize();
    std::unique_ptr<zorImageObject> built(new zorImageObject());
    image = built.get();
    image->setImageType(zorImageObject::IMG_IOCA);
    // bim has been read already and is made the current field by hand; the fields after it come
    // from getSFIBlock().
    currentField = bim;
    try {
        readFieldOrSkip([this] { beginImageObject(); });
        // Only EIM ends the loop. A field of unknown type is reported and reading goes on with the
        // next one.
        for (bool done = false; !done;) {
            zorStructuredField* field = getSFIBlock();
            switch (field->getSFTypeID()) {
            // Not wrapped in readFieldOrSkip(), because this call reads many fields and wraps each
            // handler itself.
            case kBOG: objectEnvironmentGroup(); break;
            case kIPD: readFieldOrSkip([this] { imagePictureData(); }); break;
            case kEIM:
                readFieldOrSkip([this] { endImageObject(); });
                done = true;
                break;
            default: unknownSFIId((int)field->getSFTypeID()); break;
            }
        }
    } catch (...) {
        image = nullptr;
        pictureData.clear(); // no spill file outlives the object
        throw;
    }
    image = nullptr;
    if (dev)
        std::fprintf(pSTDERR, "[IocaParser]: (End): parse\n");
    return built.release();
}

// An empty name is not set, so the image may have no name later on; endImageObject() allows for
// that when it compares names. Triplets are optional and are decoded only if bytes are left after
// the name.
void zorIocaParser::beginImageObject()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BIM", "Begin Image Object", name);
    if (name[0] != 0)
        image->setImgName(name);
    char unique[32];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, sizeof unique, nullptr));
    if (bytesLeft(currentField) > 0) {
        zorTripletParser* decoder = tripletDecoder();
        long mandatory = 0, optional = 0x183;
        decoder->parse(mandatory, optional, currentField);
        image->setActualImgName(decoder->getReplaceFirstGID());
        // The decoder serves later fields too, so both names are taken out of it once the image
        // has been given the one it needs. Otherwise they would still be set when the next field
        // is decoded.
        decoder->setReplaceFirstGID(nullptr);
        decoder->setResourceName(nullptr);
    }
}

// Starts with BOG as the current field and returns after EOG, so parse() goes on with the field
// behind the group. No order is enforced inside: a field that comes later overwrites what an
// earlier one set, such as the foreground colour.
void zorIocaParser::objectEnvironmentGroup()
{
    readFieldOrSkip([this] { beginObjectEnvironmentGroup(); });
    for (;;) {
        zorStructuredField* field = getSFIBlock();
        unsigned int id = field->getSFTypeID();
        switch (id) {
        case kOBD: readFieldOrSkip([this] { objectAreaDescriptor(); }); break;
        case kOBP: readFieldOrSkip([this] { objectAreaPosition(); }); break;
        case kMIO: readFieldOrSkip([this] { mapImageObject(); }); break;
        case kIDD: readFieldOrSkip([this] { imageDataDescriptor(); }); break;
        case kEOG: readFieldOrSkip([this] { endObjectEnvironmentGroup(); }); return;
        default: unknownSFIId((int)id); break;
        }
    }
}

void zorIocaParser::beginObjectEnvironmentGroup()
{
    beginOrEndField("BOG", "Begin Object Enviroment Group", 0x101);
}

// The name is read for the log alone and is not checked against the one in BOG.
void zorIocaParser::endObjectEnvironmentGroup()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EOG", "End Object Enviroment Group", name);
}

// Copies what the triplets say from the decoder to the image. An empty field gives a warning and
// returns early, so size, resolution and colours stay as they were.
void zorIocaParser::objectAreaDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBD", "Object Area Descriptor", nullptr);
    if (bytesLeft(currentField) == 0) {
        // Without a stream the position is reported as 0.
        long offset = pmIOStream != nullptr ? pmIOStream->getCurrentFileOffset() : 0;
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Missing Mandatory Triplet. (at %ld (0x%lx) )\n", offset,
                         (unsigned long)offset);
        if (zorLogStream* log = iocaDetailLog())
            log->logInfo("Warning! Missing Mandatory Triplet. (at %d 0x%x )", (int)offset, (unsigned int)offset);
        return;
    }
    zorTripletParser* decoder = tripletDecoder();
    long mandatory = 0x70, optional = 0x20000200;
    decoder->parse(mandatory, optional, currentField);
    // One object resolution serves both axes, while unit bases and units are also kept for X and Y
    // apart.
    unsigned short resolution = (unsigned short)decoder->getObjectResolution();
    image->setUnitsPerInch(resolution);
    image->setXUnitsPerInch(resolution);
    image->setYUnitsPerInch(resolution);
    image->setDescriptorPosition(decoder->getDescriptorPosition());
    image->setXUnitBase(decoder->getXUnitBase());
    image->setYUnitBase(decoder->getYUnitBase());
    image->setXUnit(decoder->getXUnit());
    image->setYUnit(decoder->getYUnit());
    image->setSizeType(decoder->getSizeType());
    image->setSize(decoder->getObjectSize());
    // An IOCA image is presented in its whole object area: the area, in
    // object units, is the size its placement maps the picture into.
    image->setFullImageSize(decoder->getObjectSize());
    // An IDD read later can replace this foreground colour through its 0xF6 parameter.
    image->setForeColor((long)decoder->getColorSpecValue());
    image->setFGColorSpace(decoder->getColorSpecSpace());
    image->setColorPercentage(decoder->getColorPercentage());
    image->setShadingPercentage(decoder->getShadingPercentage());
    // The colour also becomes the parser's default, which parseFor() returns to the caller.
    setPPDefColor(decoder->getColorSpecValue());
    setPPDefColorSpace(decoder->getColorSpecSpace());
}

// The values are read in field order and each read moves the index on, so a read must stay even
// where its value is only checked. Missing values count as 0.
void zorIocaParser::objectAreaPosition()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("OBP", "Object Area Position", nullptr);
    zorLogStream* log = iocaDetailLog();
    zorStructuredField* f = currentField;
    unsigned int id = readByteOr0(f);
    image->setOAPosID((unsigned char)id);
    if (log != nullptr)
        log->logInfo("Object area position ID : %d (0x%x)", id, id);
    // 23 is this length byte plus the 22 bytes read below: two offsets (6), two orientations (4),
    // a reserved byte (1), two offsets (6), two orientations (4) and the coordinate system (1). It
    // is checked but does not limit the reading.
    unsigned int groupLength = readByteOr0(f);
    if (groupLength != 23 && log != nullptr)
        log->logInfo("Warning! RG Length not equal to 23");
    // Three-byte signed offsets: X'FFFFF6' is -10.
    int x = 0, y = 0;
    readOffset(f, x);
    if (log != nullptr)
        log->logInfo("X axis origin of the object area (XoaOset) : %d (0x%x)", x, (unsigned int)x);
    readOffset(f, y);
    if (log != nullptr)
        log->logInfo("Y axis origin of the object area (YoaOset) : %d (0x%x)", y, (unsigned int)y);
    image->setAbsoluteXPos((float)x);
    image->setAbsoluteYPos((float)y);
    struct {
        const char* text;
        const char* illegal;
        bool iAxis;
    } areaAxes[] = {
        {"object area's X axis rotation (XoaOrent) : %d degrees",
         "Warning! Illegal Value for object area's X axis rotation: %d", true},
        {"object area's Y axis rotation (YoaOrent) : %d degrees",
         "Warning! Illegal Value for object area's Y axis rotation : %d", false},
    };
    // The table follows the field, X orientation first, and iAxis picks the setter for the row.
    for (const auto& axis : areaAxes) {
        unsigned int raw = readShortOr0(f);
        int degrees = getAngleInDegress((uint16_t)raw);
        // A negative result marks an illegal angle. That axis keeps the rotation it had, unlike
        // the content orientations below, which are stored in either case.
        if (degrees < 0) {
            if (log != nullptr)
                log->logInfo((unsigned long)f->getLastDataFileOffset(), axis.illegal, (int)raw);
            continue;
        }
        if (axis.iAxis)
            image->setIAxisRot((unsigned short)degrees);
        else
            image->setBAxisRot((unsigned short)degrees);
        if (log != nullptr)
            log->logInfo(axis.text, degrees);
    }
    // Has to be read although the value is not kept, so that the content offsets start at the
    // right byte.
    if (readByteOr0(f) != 0) {
        if (log != nullptr)
            log->logInfo("Warning! Reseved bytes not equal to 0x00");
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Reseved bytes not equal to 0x00\n");
    }
    int xContent = 0, yContent = 0;
    readOffset(f, xContent);
    image->setXocaOset((short)xContent);
    if (log != nullptr)
        log->logInfo("X axis origin for object content (XocaOset): %d (0x%x)", xContent, (unsigned int)xContent);
    readOffset(f, yContent);
    image->setYocaOset((short)yContent);
    if (log != nullptr)
        log->logInfo("Y axis origin for object content (YocaOset): %d (0x%x)", yContent, (unsigned int)yContent);
    struct {
        const char* text;
        const char* illegal;
        bool xAxis;
    } contentAxes[] = {
        {"object content's  X axis rotation (XocaOrent): %d degrees",
         "Warning! Illegal Value for object content's  X axis rotation: %d", true},
        {"object content's Y axis rotation (YocaOrent) : %d degrees",
         "Warning! Illegal Value for object content's Y axis rotation: %d", false},
    };
    for (const auto& axis : contentAxes) {
        unsigned int raw = readShortOr0(f);
        int degrees = getAngleInDegress((uint16_t)raw);
        // An illegal content orientation is kept as 65535.
        if (axis.xAxis)
            image->setXocaOrent((unsigned short)degrees);
        else
            image->setYocaOrent((unsigned short)degrees);
        // The log test comes after the setters, so turning logging off does not change what is
        // stored.
        if (log == nullptr)
            continue;
        if (degrees < 0)
            log->logInfo((unsigned long)f->getLastDataFileOffset(), axis.illegal, (int)raw);
        else
            log->logInfo(axis.text, degrees);
    }
    unsigned int system = readByteOr0(f);
    image->setRefCoordinateSystem((unsigned char)system);
    if (log != nullptr)
        log->logInfo("Reference coordinate system (RefCSys) : %d", system);
}

// The length takes two bytes here, against one in the OBP. A value other than 5 gives a warning,
// and the triplets behind it are decoded all the same.
void zorIocaParser::mapImageObject()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MIO", "Map Image Object", nullptr);
    if (readShortOr0(currentField) != 5) {
        if (zorLogStream* log = iocaDetailLog())
            log->logInfo("Warning! RG Length not equal to 5");
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! RG Length not equal to 5\n");
    }
    zorTripletParser* decoder = tripletDecoder();
    long mandatory = 0x800000, optional = 0;
    decoder->parse(mandatory, optional, currentField);
    image->setMappingOption(decoder->getMappingOption());
}

// Stores the figures per unit base, as they stand in the field: 2400 with a base of ten inches
// means 240 points per inch, but no conversion is made here. The bytes left after the sizes are
// parameters for imageDescriptorParameters().
void zorIocaParser::imageDataDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IDD", "Image Data Descriptor", nullptr);
    zorLogStream* log = iocaDetailLog();
    zorStructuredField* f = currentField;
    unsigned int base = readByteOr0(f);
    image->setUnitBase((unsigned char)base);
    if (log != nullptr) {
        log->logInfo("Unit base (UNITBASE) : %s", base == 0 ? "Ten inches" : "Ten centimeters");
        if (base != 0)
            log->logInfo("WARNING ! UnitBase MUST be 10 inches in MO:DCA-P Data Stream !!!");
    }
    // Resolution comes before size in the field, and each pair is X then Y; the declarators are
    // initialised in that order.
    unsigned int xResol = readShortOr0(f), yResol = readShortOr0(f);
    unsigned int xSize = readShortOr0(f), ySize = readShortOr0(f);
    image->setXResol((unsigned short)xResol);
    image->setYResol((unsigned short)yResol);
    image->setXSize((unsigned short)xSize);
    image->setYSize((unsigned short)ySize);
    if (log != nullptr) {
        log->logInfo("Horizontal resolution in image points per unit base (XRESOL) : %d (0x%x)", xResol, xResol);
        log->logInfo("Vertical resolution in image points per unit base (YRESOL) : %d (0x%x)", yResol, yResol);
        log->logInfo("Horizontal size of the Image in image points (XSIZE) : %d (0x%x)", xSize, xSize);
        log->logInfo("Vertical size of the Image in image points (YSIZE) :   %d (0x%x)", ySize, ySize);
    }
    imageDescriptorParameters();
}

// Walks the parameters to the end of the field. A wrong length or category is reported but neither
// stops the walk nor keeps the value from being stored. If a parameter occurs twice, the last one
// counts.
void zorIocaParser::imageDescriptorParameters()
{
    zorLogStream* log = iocaDetailLog();
    zorStructuredField* f = currentField;
    char text[96];
    // Each parameter is an identifier, a length byte and that many bytes:
    // what a parameter holds is read within its length (missing values 0)
    // and the rest of it, or an unknown parameter whole, is passed over.
    while (bytesLeft(f) > 0) {
        unsigned int id = f->getByte();
        long length = (long)readByteOr0(f);
        long available = bytesLeft(f);
        // Keeps the read inside the field: a length byte of 10 with 3 bytes left reads 3. A pass
        // takes at least the identifier, so the loop comes to an end.
        long within = length < available ? length : available;
        // Four spare zero bytes make body[0] to body[3] readable whatever the length is, even 0.
        std::vector<unsigned char> body((size_t)within + 4, 0);
        if (within > 0)
            f->getChars(reinterpret_cast<char*>(body.data()), (int)within);
        // Example: F7 02 01 0B has length 2, category 1 and function set 11.
        if (id == 0xF7) {
            if (length != 2) {
                std::snprintf(text, sizeof text, "Error! Illegal IOCA_LENGTH %d (%08x) in function", (int)length,
                              (unsigned int)length);
                reportError(text);
            }
            if (body[0] != 1) {
                std::snprintf(text, sizeof text, "Error! Illegal IOCA_CATEGORY %08x in function", body[0]);
                reportError(text);
            }
            unsigned int set = body[1];
            // Stored before the set is looked up, so the image also receives a number that is then
            // reported as illegal.
            image->setIOCA_FCNSET((unsigned char)set);
            if (const char* name = functionSetText(set)) {
                if (log != nullptr)
                    log->logInfo(name, set);
            } else {
                std::snprintf(text, sizeof text, "Warning! Illegal IOCA Function Set Value : %02d", set);
                reportError(text);
            }
        } else if (id == 0xF6) {
            if (log != nullptr)
                log->logInfo("BiLevel Image Color");
            if (length != 4) {
                std::snprintf(text, sizeof text, "Error! Illegal IOCA_AREA %d (%08x) in function", (int)length,
                              (unsigned int)length);
                reportError(text);
            }
            if (body[0] == 0) {
                if (log != nullptr)
                    log->logInfo("Applicability Area : Foreground");
            } else {
                std::snprintf(text, sizeof text, "Error! Illegal IOCA_AREA %d (%08x) in function", body[0], body[0]);
                reportError(text);
            }
            if (body[1] != 0 && log != nullptr)
                log->logInfo("Warning! Reserved Byte not equal to 0x00");
            // High byte first: F6 04 00 00 00 08 gives the colour 8. It is applied even when the
            // area byte was reported as illegal.
            long colour = (long)((body[2] << 8) | body[3]);
            image->setForeColor(colour);
            image->setFGColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
            // Set only here, next to the colour, so it records that an IDD gave the image its
            // foreground colour.
            image->setIDDFunctinSet(true);
            logImageColor(colour);
        }
    }
}

// Adds the rest of the field to the data of the IPDs before it. The bytes are not interpreted
// here, as one IPD may hold just a part of the picture; that waits until EIM, when they are
// joined.
void zorIocaParser::imagePictureData()
{
    long length = bytesLeft(currentField);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IPD", "Image Picture Data ", nullptr);
    if (zorLogStream* log = iocaDetailLog())
        log->logInfo("Length of Picture Data : %ld", length);
    if (length <= 0)
        return;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const unsigned char* data = currentField->getSFData() + currentField->getSFDataIndex();
    pictureData.append(data, (uint64_t)length, ini->getImageMaxCacheSize(), ini->getTempPath());
    // append() read the bytes straight from the field's buffer, so the index is moved past them by
    // hand.
    currentField->skipBytes((int)length);
}

// Hands the gathered picture data to the image. The comparison of names is done only with the
// field log on and leads to no more than a warning.
void zorIocaParser::endImageObject()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr) {
        logStructuredField("EIM", "End Image Object", name);
        const char* begin = image->getImgName();
        // Case is ignored, and an EIM without a name is accepted for any image.
        if (name[0] != 0 && (begin == nullptr || strcasecmp(begin, name) != 0)) {
            if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_SF))
                log->logInfo("Warning! Mismatch between image Begin SFI name (%s) and End SFI name (%s)",
                             begin != nullptr ? begin : "", name);
        }
    }
    // The data goes to the image before the triplets, so that a damaged
    // triplet loses no picture data.
    uint64_t length = 0;
    // Gives the joined data as one block, or null when there is none; the image then gets neither
    // data nor a depth from here.
    unsigned char* data = pictureData.takeMerged(length);
    if (data != nullptr) {
        image->setData(data, length);
        // data is still read after it has been handed to the image, so the image has to keep this
        // block alive and in place.
        image->setIOCABitsPerPixel(describedDepth(data, length));
    }
    if (bytesLeft(currentField) > 0)
        decodeFieldTriplets(0, 2);
}

// Returns 1 to 255 bits per pixel, or 0 when the library gives no usable number. The result is a
// single byte, so a larger depth becomes 0 here instead of being cut to its low bits, which would
// turn 257 into 1.
unsigned char zorIocaParser::describedDepth(unsigned char* data, uint64_t length)
{
    // The image library reads the segment's parameters (no pixel is
    // decoded); data it cannot describe keeps depth 0 and stays as read.
    try {
        zorImgIOCADecoder decoder(data, (unsigned long)length);
        _zorImgInfo* info = decoder.getInfo();
        if (info != nullptr && info->BitsPerPixel > 0 && info->BitsPerPixel <= 255)
            return (unsigned char)info->BitsPerPixel;
    } catch (zorImgException* e) {
        // The library throws this exception by pointer, so the handler has to delete it.
        // Exceptions of other types pass on to the caller.
        delete e;
    }
    return 0;
}

// Puts the parameter 95 02 03 01 in front of an FE 92 or 8C field when no 95 has come since the
// last 91. Returns 1 if *data was replaced, and 0 if nothing was inserted and the buffer is
// untouched, as for null or empty input. *data must come from new char[], because it is freed with
// delete[].
int zorIocaParser::checkAndAddEncoding(char** data, long length)
{
    if (data == nullptr || *data == nullptr || length <= 0)
        return 0;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(*data);
    std::vector<long> points;
    bool encoding = false;
    long at = 0;
    while (at < length) {
        unsigned int id = in[at];
        // A field whose header the buffer cuts off ends the scan.
        long header = id == 0xFE ? 4 : 2;
        if (at + header > length)
            break;
        // A 91 starts the search afresh, so each stretch that begins with one is judged by itself.
        if (id == 0x91)
            encoding = false;
        else if (!encoding && ((id == 0xFE && in[at + 1] == 0x92) || id == 0x8C)) {
            // Only the position is noted. The copying waits until the number of insertions, and
            // with it the new size, is known.
            points.push_back(at);
            // Counts the planned parameter as present, so that later FE 92 or 8C fields before the
            // next 91 get no second one.
            encoding = true;
        } else if (id == 0x95)
            encoding = true;
        // After FE come a second code byte and a two-byte length, high byte first; other fields
        // have one length byte. FE 92 01 00 moves on by 4 + 256 = 260, and 95 02 by 2 + 2 = 4.
        if (id == 0xFE)
            at += 4 + ((long)in[at + 2] << 8 | in[at + 3]);
        else
            at += 2 + (long)in[at + 1];
    }
    if (points.empty())
        return 0;
    long grown = length + 4 * (long)points.size();
    // The next multiple of 30720 above the grown length: 1004 bytes give 30720, and exactly 30720
    // give 61440. The new buffer is zero-filled, so at least one zero byte follows the data.
    long size = (grown / 30720) * 30720 + 30720;
    char* out = new (std::nothrow) char[size]();
    // Thrown before *data is changed, so the caller still has its old buffer.
    if (out == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NO_BITMAP_MEMORY, zorException::SEVERITY_ERROR,
                               true);
    static const char encodingParameter[4] = {'\x95', '\x02', '\x03', '\x01'};
    long from = 0, to = 0;
    // from counts in the old buffer and to in the new one. With 100 bytes and one point at 40,
    // bytes 0 to 39 are copied, the parameter takes 40 to 43, and the copy after the loop puts the
    // other 60 bytes at 44, which makes 104.
    for (long point : points) {
        std::memcpy(out + to, *data + from, (size_t)(point - from));
        to += point - from;
        from = point;
        std::memcpy(out + to, encodingParameter, 4);
        to += 4;
    }
    std::memcpy(out + to, *data + from, (size_t)(length - from));
    // The last copy still reads the old buffer, so it is freed only now.
    delete[] * data;
    *data = out;
    return 1;
}
