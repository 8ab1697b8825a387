/*
 * Turns the structured fields of one IM image, up to its EII, into an image object made of cells.
 * parseFor() wraps parse(), which sends the fields one by one to handlers that share currentField
 * as input, image as result, workingCell for the cell being described and rasterData for its
 * bytes. An ICP describes a cell, the IRDs after it collect its data, and the next ICP or the EII
 * closes it through addCellToImage(). The IID has to come before the cells, which take default
 * sizes from it. The full image size is worked out last.
 */
#include "zorImImageParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"
#include "zorUtils.h"

namespace
{
// Field types as getSFTypeID() returns them, without the leading X'D3' byte: the ICP is X'D3AC7B'
// in the data and 0xAC7B here.
constexpr unsigned int kIID = 0xA67B;
constexpr unsigned int kIOC = 0xA77B;
constexpr unsigned int kICP = 0xAC7B;
constexpr unsigned int kIRD = 0xEE7B;
constexpr unsigned int kEII = 0xA97B;

// The customer switch (option PKEY) under which equal cells of the images
// named in PKEYParam share one stored cell.
const char* const kSharedCellsCustomer = "ShareIMCells";

// Can return null, so callers test the result before they log. The handlers read their values
// whether or not there is a log, because reading is what moves the field index on.
zorLogStream* detailLog()
{
    return zorGlobalDSPool::logWith(ZOR_LOG_DETAIL);
}
} // namespace

// pageResolution is set here and left alone by initialize(), so a value given through
// setPageResolution() lasts over later calls of parse().
zorImImageParser::zorImImageParser() : image(nullptr), pageResolution(0)
{
    initialize();
}

zorImImageParser::~zorImImageParser() = default;

// Runs in the constructor and at the start of each parse, so nothing of an earlier image gets into
// the next. The colour starts at 8 and keeps that value when an IID ends before its colour.
// workingCell is not reset here; parse() clears it.
void zorImImageParser::initialize()
{
    rasterData.clear();
    imageColor = 8;
    celled = false;
    unitsPerInch = 0;
    originX = originY = 0;
    cellXOffset = cellYOffset = 0;
    imageXSize = imageYSize = 0;
    cellXSize = cellYSize = 0;
    image = nullptr;
}

// An IID with a colour of its own changes this parser's default colour, so the values are copied
// in before parsing and back after it. When parse() throws, the copy back is skipped and the
// caller keeps its old colours.
zorLinkedList<zorImageObject>* zorImImageParser::parseFor(zorAFPParser* caller, zorStructuredField* bii)
{
    setPPDefColor(caller->getPPDefColor());
    setPPDefColorSpace(caller->getPPDefColorSpace());
    zorLinkedList<zorImageObject>* list = parse(bii);
    caller->setPPDefColor(getPPDefColor());
    caller->setPPDefColorSpace(getPPDefColorSpace());
    return list;
}

// built owns the image until the end, while the member image is a borrowed pointer for the
// handlers and is null again on both ways out. Only EII ends the loop; unknown fields are reported
// and reading goes on.
zorLinkedList<zorImageObject>* zorImImageParser::parse(zorStructuredField* bii)
{
    bool dev = devTrace(2);
    if (dev)
        std::fprintf(pSTDERR, "[ImImageParser]: (Begin): parse\n");
    initialize();
    std::unique_ptr<zorImageObject> built(new zorImageObject());
    image = built.get();
    image->setInline(false);
    workingCell.clear();
    // bii was read before the call, so it is made the current field by hand for
    // beginImImageObject().
    currentField = bii;
    try {
        readFieldOrSkip([this] { beginImImageObject(); });
        // True from the first IRD of a cell until that cell is added. IRDs in a row thus feed one
        // cell, and an ICP without an IRD adds none: ICP, IRD, IRD, ICP, EII gives one cell, added
        // at the second ICP.
        bool pending = false;
        for (bool done = false; !done;) {
            zorStructuredField* field = getSFIBlock();
            switch (field->getSFTypeID()) {
            case kIID: readFieldOrSkip([this] { ImImageObjectDescriptor(); }); break;
            case kIOC: readFieldOrSkip([this] { ImImageObjectControl(); }); break;
            case kICP:
                if (pending) {
                    pending = false;
                    // The finished cell must be added before the new ICP is read, because
                    // ImImageObjectPosition() overwrites the position and sizes in workingCell.
                    addCellToImage();
                }
                readFieldOrSkip([this] { ImImageObjectPosition(); });
                image->setSimpleImage(false);
                break;
            case kIRD:
                // Set before the data is read, so an IRD that brings no bytes still yields a cell,
                // though one without data.
                pending = true;
                readFieldOrSkip([this] { ImImageObjectData(); });
                break;
            case kEII:
                if (pending) {
                    pending = false;
                    // No further ICP will come to close the last cell, or the only cell of an
                    // image without ICPs, so EII does it.
                    addCellToImage();
                }
                readFieldOrSkip([this] { endImImageObject(); });
                done = true;
                break;
            default: unknownSFIId((int)field->getSFTypeID()); break;
            }
        }
        // Needs the complete cell list, so it waits until the loop has ended.
        setFullSizeFromCells();
    } catch (...) {
        // built frees the image as the exception leaves, so the borrowed pointer is dropped first.
        image = nullptr;
        rasterData.clear(); // no spill file outlives the object
        workingCell.setData(nullptr, 0);
        throw;
    }
    image = nullptr;
    // With false the list leaves its images alone when it is deleted. parseInto() relies on this,
    // as it deletes the list after passing the images on.
    zorLinkedList<zorImageObject>* list = new zorLinkedList<zorImageObject>(false);
    addImage(built.release(), list);
    if (dev)
        std::fprintf(pSTDERR, "[ImImageParser]: (End): parse\n");
    return list;
}

// The list is tested first, so a null image with a null list ends quietly in delete, which accepts
// null.
void zorImImageParser::addImage(zorImageObject* added, zorLinkedList<zorImageObject>* list)
{
    if (list == nullptr) {
        delete added;
        return;
    }
    if (added == nullptr) {
        if (zorLogStream* log = detailLog())
            log->logInfo("Warning! Attempt to add a NULL Image object to List");
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Attempt to add a NULL Image object to List");
        return;
    }
    list->add(added);
}

void zorImImageParser::setFullSizeFromCells()
{
    // The full image is the pels its cells cover: each cell from its
    // position over its fill rectangle (the cell itself without one). A
    // simple image's one cell at (0, 0) the size of the IID gives the IID's
    // size.
    int64_t width = 0, height = 0;
    // Example: a cell at x = 100 with a fill width of 200 reaches 300, and one at x = 250 that is
    // 80 wide without a fill reaches 330, so the image is 330 wide. Without cells the size is 0 by
    // 0.
    if (zorLinkedList<zorCell>* cells = image->getCellList()) {
        for (zorNode<zorCell>* n = cells->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            const zorCell* cell = n->getInfo();
            if (cell == nullptr)
                continue;
            const tagSIZE size = cell->getCellSize();
            // Width and height are chosen apart, so a cell can take one side from the fill
            // rectangle and the other from its own size.
            const int64_t w = cell->getFillRectWidth() > 0 ? cell->getFillRectWidth() : size.cx;
            const int64_t h = cell->getFillRectHeight() > 0 ? cell->getFillRectHeight() : size.cy;
            width = std::max(width, static_cast<int64_t>(cell->getAbsoluteXPos()) + w);
            height = std::max(height, static_cast<int64_t>(cell->getAbsoluteYPos()) + h);
        }
    }
    image->setFullImageSize(tagSIZE{width, height});
}

// Nine bytes take an AFP name of eight characters and its terminator. addCellToImage() later looks
// this name up in PKEYParam.
void zorImImageParser::beginImImageObject()
{
    char name[9];
    readFieldName(currentField, name);
    image->setImgName(name);
    char unique[32];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, sizeof unique, nullptr));
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("BII", "Begin IM IMAGE Object", name);
}

// Reads the name for the log alone; it is not compared with the one in the BII.
void zorImImageParser::endImImageObject()
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("EIM", "End IM IMAGE Object", name);
}

// Orientations hold whole degrees above seven low bits: 0x2D00 >> 7 is 90 and 0x8700 >> 7 is 270.
// ImImageObjectControl() uses the same shift.
void zorImImageParser::logOrientationStr(unsigned int value)
{
    zorLogStream* log = detailLog();
    if (log == nullptr)
        return;
    switch (value) {
    case 0x0000: log->log("0 Degrees"); break;
    case 0x2D00: log->log("90 Degrees"); break;
    case 0x5A00: log->log("180 Degrees"); break;
    case 0x8700: log->log("270 Degrees"); break;
    default: log->logInfo("Warning! Illegal orientation Value 0x%x ", value); break;
    }
}

// Logs and nothing more: the caller stores the value in the image even when it is illegal here.
void zorImImageParser::logMappingString(unsigned int value)
{
    zorLogStream* log = detailLog();
    if (log == nullptr)
        return;
    switch (value) {
    case 0x03E8: log->log("Image point-to-pel"); break;
    case 0x07D0: log->log("Image point-to-two pel [double dot]"); break;
    default: log->logInfo("Warning! Illegal Map Value."); break;
    }
}

// The reads follow the layout of the IOC, and each one moves the index of currentField, so their
// order must not change. A value missing at the end of a short field counts as 0.
void zorImImageParser::ImImageObjectControl()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IOC", "IM Image Output Control", nullptr);
    zorLogStream* log = detailLog();
    zorStructuredField* f = currentField;
    // Three-byte signed offsets: X'FFFFF6' is -10.
    int x = 0, y = 0;
    readOffset(f, x);
    if (log != nullptr)
        log->logInfo("X axis origin of the object area : %d", x);
    readOffset(f, y);
    if (log != nullptr)
        log->logInfo("Y axis origin of the object area : %d", y);
    originX = (float)x;
    originY = (float)y;
    image->setAbsoluteXPos(originX);
    image->setAbsoluteYPos(originY);
    unsigned int xOrient = readShortOr0(f);
    if (log != nullptr)
        log->logInfo("The object area's X axis rotation from the X axis of the reference coordinate System : ");
    logOrientationStr(xOrient);
    unsigned int yOrient = readShortOr0(f);
    if (log != nullptr)
        log->logInfo("The object area's Y axis rotation from the X axis of the reference coordinate System : ");
    logOrientationStr(yOrient);
    // Drops the low seven bits and keeps nine bits of degrees: 0x5A00 gives 180. An orientation
    // reported as illegal is stored too, so 0x1680 becomes 45.
    unsigned short iDegrees = (unsigned short)((xOrient & 0xFF80) >> 7);
    image->setIAxisRot(iDegrees);
    image->setBAxisRot((unsigned short)((yOrient & 0xFF80) >> 7));
    image->setRotation((float)iDegrees, 0);
    // Eight reserved bytes. The read stands first in the condition so that it also happens without
    // a log; otherwise the mapping values below would be taken from the wrong place.
    for (int i = 0; i < 4; i++) {
        if (readShortOr0(f) != 0 && log != nullptr)
            log->logInfo((unsigned long)f->getLastDataFileOffset(), "Warning! Reserved bytes(2) not equal to 0x00");
    }
    unsigned int xMap = readShortOr0(f);
    image->setXmap((int)xMap);
    if (log != nullptr)
        log->logInfo("Image mapping in X direction : ");
    logMappingString(xMap);
    unsigned int yMap = readShortOr0(f);
    image->setYmap((int)yMap);
    if (log != nullptr)
        log->logInfo("Image mapping in Y direction : ");
    logMappingString(yMap);
    if (bytesLeft(f) >= 2 && f->getShort() != 0xFFFF && log != nullptr)
        log->logInfo("Warning! Reserved Bytes(2) not equal to 0xFFFF");
}

// Passes over the first twelve bytes of the IID as six two-byte values. They are consumed even
// with logging off, so that the unit bases are read from the right place. A wrong value is only
// logged, and a field that ends early stops the check.
void zorImImageParser::checkIODReservedBytes()
{
    static const unsigned int expected[6] = {0x0000, 0x0960, 0x0960, 0x0000, 0x0000, 0x0000};
    zorLogStream* log = detailLog();
    for (unsigned int want : expected) {
        if (bytesLeft(currentField) < 2)
            return;
        if (currentField->getShort() != want && log != nullptr)
            log->logInfo((unsigned long)currentField->getLastDataFileOffset(),
                         want == 0 ? "Warning! Reserved Bytes(2) not equal to 0x0000"
                                   : "Warning! Reserved Bytes(2) not equal to 0x0960");
    }
}

void zorImImageParser::ImImageObjectDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IID", "IM Image Input Descriptor", nullptr);
    zorLogStream* log = detailLog();
    zorStructuredField* f = currentField;
    checkIODReservedBytes();
    // The declarators are initialised from left to right, X before Y, as the bytes lie in the
    // field. The pairs further down rely on the same rule.
    unsigned int xBase = readByteOr0(f), yBase = readByteOr0(f);
    image->setXUnitBase((unsigned char)xBase);
    image->setYUnitBase((unsigned char)yBase);
    unsigned int xUnits = readShortOr0(f), yUnits = readShortOr0(f);
    image->setXUnit((unsigned short)xUnits);
    image->setYUnit((unsigned short)yUnits);
    imageXSize = (unsigned short)readShortOr0(f);
    imageYSize = (unsigned short)readShortOr0(f);
    if (log != nullptr) {
        log->logInfo("Unit base for the image X axis (XBase) : %s", xBase == 0 ? "Ten inches" : "Ten centimeters");
        log->logInfo("Unit base for the image Y axis (YBase) : %s", yBase == 0 ? "Ten inches" : "Ten centimeters");
        log->logInfo("Image points per unit base for the image X-axis : %d", xUnits);
        log->logInfo("Image points per unit base for the image Y-axis : %d", yUnits);
        log->logInfo("Size of image in X direction (XSize) : %d", imageXSize);
        log->logInfo("Size of image in Y direction (YSize) : %d", imageYSize);
    }
    static const unsigned int reserved[3] = {0x0000, 0x0000, 0x2D00};
    for (unsigned int want : reserved) {
        if (bytesLeft(f) >= 2 && f->getShort() != want && log != nullptr)
            log->logInfo(want == 0 ? "Warning! Reserved Bytes(2) not equal to 0x00"
                                   : "Warning! Reserved Bytes(2) not equal to 0x2D00");
    }
    // Kept in the image because an ICP can refer back to them with a size of 0xFFFF.
    unsigned int xCell = readShortOr0(f), yCell = readShortOr0(f);
    image->setXCSizeD((int)xCell);
    image->setYCSizeD((int)yCell);
    if (log != nullptr) {
        log->logInfo("Default size of image cell in X direction (XCSizeD) : %d", xCell);
        log->logInfo("Default size of image cell in Y direction (YCSizeD) : %d", yCell);
    }
    if (bytesLeft(f) >= 2 && f->getShort() != 0x0001 && log != nullptr)
        log->logInfo("Warning! Reserved Bytes(2) not equal to 0x0001");
    if (bytesLeft(f) >= 2)
        imageColor = f->getShort();

    // One default size other than zero is enough to call the image celled. An ICP sets the flag
    // too, so defaults of zero do not rule cells out.
    if (xCell != 0 || yCell != 0) {
        celled = true;
        image->setCelled(true);
    } else {
        // Raster data without a cell position forms one cell over the whole
        // image.
        cellXOffset = cellYOffset = 0;
        cellXSize = cellYSize = 0;
        workingCell.setCellSize(tagSIZE{imageXSize, imageYSize});
        workingCell.setAbsolutePos(0, 0);
    }
    logImageColor((long)imageColor);
    // For these four codes the image takes the default colour in force. Another code becomes the
    // default itself, and parseFor() hands it back to the caller.
    if (imageColor == 0x0000 || imageColor == 0xFF00 || imageColor == 0xFF07 || imageColor == 0xFFFF) {
        image->setPPDefColor(getPPDefColor());
        image->setPPDefColorSpace((zorGraphicObject::zorColorSpace)getPPDefColorSpace());
    } else {
        setPPDefColor(imageColor);
        setPPDefColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
        image->setForeColor((long)imageColor);
        image->setFGColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
    }
    // Units per inch: the points per unit base over ten inches, or over ten
    // centimetres (25.4 mm per inch).
    unitsPerInch = xBase == 0 ? (unsigned short)(xUnits / 10) : (unsigned short)(xUnits * 254u / 1000u);
    image->setUnitsPerInch(unitsPerInch);
    // Fewer than 10 points in ten inches come out as 0 units per inch. The test keeps that value
    // out of the division, and an unset page resolution leaves the scale alone.
    if (pageResolution != 0 && pageResolution != unitsPerInch && unitsPerInch != 0)
        image->setScale((float)(pageResolution / unitsPerInch));
    image->setSize(tagSIZE{imageXSize, imageYSize});
}

// Rewrites workingCell for the raster data that follows. No cell is created yet; addCellToImage()
// copies these values once the data is complete.
void zorImImageParser::ImImageObjectPosition()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("ICP", "IM Image Cell Position", nullptr);
    zorLogStream* log = detailLog();
    zorStructuredField* f = currentField;
    cellXOffset = (float)readShortOr0(f);
    if (log != nullptr)
        log->logInfo("Offset of image cell in X direction : {   %4.2f}", cellXOffset);
    cellYOffset = (float)readShortOr0(f);
    if (log != nullptr)
        log->logInfo("Offset of image cell in Y direction : {   %4.2f}", cellYOffset);
    unsigned int width = readShortOr0(f);
    // 0xFFFF asks for the default size from the IID. It is replaced before the fill sizes are
    // read, since those fall back on the cell's size.
    if (width == 0xFFFF) {
        width = (unsigned int)image->getXCSizeD();
        if (log != nullptr)
            log->logInfo("Size of image cell in X direction : {   %4d}, using default cell width %4d specified in IID",
                         0xFFFF, width);
    } else if (log != nullptr)
        log->logInfo("Size of image cell in X direction : {   %4d}", width);
    unsigned int height = readShortOr0(f);
    if (height == 0xFFFF) {
        height = (unsigned int)image->getYCSizeD();
        if (log != nullptr)
            log->logInfo(
                "Size of image cell in Y direction : {   %4d}, using default cell height %4d specified in IID", 0xFFFF,
                height);
    } else if (log != nullptr)
        log->logInfo("Size of image cell in Y direction : {   %4d}", height);
    cellXSize = (unsigned short)width;
    cellYSize = (unsigned short)height;
    struct {
        unsigned int cellSide;
        const char* missing;
        const char* text;
        unsigned int value;
    } fill[] = {
        {width, "ERROR: XFilSize missing in IMAGE CELL POSITION: D3AC7B",
         "Size of fill rectangle in X direction : {   %4d}", 0},
        {height, "ERROR: YFilSize missing in IMAGE CELL POSITION: D3AC7B",
         "Size of fill rectangle in Y direction : {   %4d}", 0},
    };
    // The rows stand in field order, X then Y, and each takes one value. For a cell 80 wide, a
    // fill value of 160 is kept, while 0xFFFF or a field that ends here gives 80.
    for (auto& side : fill) {
        if (bytesLeft(f) < 2) {
            side.value = side.cellSide;
            if (log != nullptr)
                log->logInfo("%s", side.missing);
            continue;
        }
        side.value = f->getShort();
        if (side.value == 0xFFFF)
            side.value = side.cellSide;
        else if (log != nullptr)
            log->logInfo(side.text, side.value);
    }
    workingCell.setFillRectWidth(fill[0].value);
    workingCell.setFillRectHeight(fill[1].value);
    workingCell.setAbsolutePos(cellXOffset, cellYOffset);
    workingCell.setCellSize(tagSIZE{cellXSize, cellYSize});
    celled = true;
    image->setCelled(true);
}

// Appends the rest of the field to the raster of the current cell, so data split over several IRDs
// is joined in reading order.
void zorImImageParser::ImImageObjectData()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("IRD", "IM Image Raster Data", nullptr);
    long length = bytesLeft(currentField);
    if (length <= 0)
        return;
    const unsigned char* data = currentField->getSFData() + currentField->getSFDataIndex();
    if (zorLogStream* dump = zorGlobalDSPool::logWith(ZOR_LOG_HEXDUMP)) {
        for (long i = 0; i < length; i++) {
            if (i % 40 == 0)
                dump->logInfo("%02X ", data[i]);
            else
                dump->log("%02X ", data[i]);
        }
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    rasterData.append(data, (uint64_t)length, ini->getImageMaxCacheSize(), ini->getTempPath());
    // append() took the bytes straight from the field's buffer, so the index is moved past them by
    // hand.
    currentField->skipBytes((int)length);
}

// Adds a copy of workingCell to the image and gives the raster to that copy or to a shared cell.
// workingCell itself gets no raster, so it can serve for the next ICP.
void zorImImageParser::addCellToImage()
{
    uint64_t length = 0;
    // The unique_ptr frees the merged block on each path that does not pass it on. It can be null,
    // for a cell without data.
    std::unique_ptr<unsigned char[]> buffer(rasterData.takeMerged(length));
    // Scan lines of a cell w points wide: w / 8 bytes rounded up each, and
    // as many as the data's bits fill. A cell without width has none.
    int64_t width = workingCell.getCellSize().cx;
    if (width > 0) {
        // A cell 80 points wide with 100 bytes has 800 / 80 = 10 lines of (80 + 7) / 8 = 10 bytes.
        workingCell.setScanLineCount((int)(uint16_t)((length * 8) / (uint64_t)width));
        workingCell.setScanLineWidth((int)((width + 7) / 8));
    } else {
        workingCell.setScanLineCount(0);
        workingCell.setScanLineWidth(0);
    }
    workingCell.setRefCell(nullptr);
    workingCell.setImageMapOption(image->getMappingOption());
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* name = image->getImgName();
    // A cell without data is not shared, and the name is tested for null before it is looked up.
    bool shared = buffer != nullptr && ini->isCustomer(kSharedCellsCustomer) && name != nullptr &&
                  ini->isInPKEYParam(name);
    zorCell* cell = new zorCell(workingCell); // the working cell has no data: nothing copied
    if (shared) {
        zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
        tagSIZE fill{workingCell.getFillRectWidth(), workingCell.getFillRectHeight()};
        // The search goes by cell size, fill size, length and content. Position is left out, since
        // the image's own cell keeps it.
        zorCell* stored = pool->getCell(workingCell.getCellSize(), fill, (unsigned long)length, buffer.get());
        if (stored == nullptr) {
            stored = new zorCell(workingCell);
            // Only a new stored cell takes the buffer. On a match the buffer is freed at the end
            // of the method, as the pool has the same bytes already.
            stored->setData(buffer.release(), length);
            char unique[32];
            stored->setUniqueName(zorUtils::getUniqueImageId(unique, sizeof unique, nullptr));
            pool->addCell(stored);
        }
        // On this path the image's cell holds no bytes of its own, so code that needs the raster
        // has to follow the reference.
        cell->setRefCell(stored);
    } else if (buffer != nullptr) {
        // The closed cell takes the merged buffer over.
        cell->setData(buffer.release(), length);
    }
    image->addCell(cell);
}
