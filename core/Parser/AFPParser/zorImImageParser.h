// zorImImageParser: reads one IM image object (BII to EII) into an image
// object made of cells: each cell keeps its raster bytes unchanged with its
// position, size, fill rectangle and scan-line geometry. A cell's raster
// beyond ImageMaxCacheSize goes to a private spill file while it is read.
#ifndef ZORIMIMAGEPARSER_H
#define ZORIMIMAGEPARSER_H

#include <cstdint>

#include "zorAFPParser.h"
#include "zorCell.h"
#include "zorDataBufferList.h"
#include "zorImageObject.h"

class zorStructuredField;

class zorImImageParser : public zorAFPParser {
public:
    zorImImageParser();
    ~zorImImageParser() override;

    int getLevelToShift() override { return (int)level; }
    int getType() override { return 11; }
    void* open() override { return nullptr; }

    // Reads the object from bii (already read) to its EII: a new list that
    // does not own its one image; the caller owns both.
    zorLinkedList<zorImageObject>* parse(zorStructuredField* bii);
    // parse with the caller's presentation-process default colour handed in
    // and the object's handed back.
    zorLinkedList<zorImageObject>* parseFor(zorAFPParser* caller, zorStructuredField* bii);
    // parseFor, the images added to owner (an overlay or segment) as
    // resource images, not inline.
    template <class Owner> void parseInto(zorAFPParser* caller, zorStructuredField* bii, Owner* owner)
    {
        zorLinkedList<zorImageObject>* images = parseFor(caller, bii);
        for (zorNode<zorImageObject>* n = images->getFirst(); n != nullptr; n = n->getNextNodePtr())
            owner->addObject(n->getInfo());
        delete images;
    }
    // The page's resolution (units per inch) the images are scaled to.
    void setPageResolution(unsigned short resolution) { pageResolution = resolution; }
    // Appends image to list; a null image is reported, an image without a
    // list deleted.
    void addImage(zorImageObject* image, zorLinkedList<zorImageObject>* list);

    // The raster data of the pending cell (for tests).
    const zorDataBufferList* getRasterData() const { return &rasterData; }

private:
    void initialize();
    void beginImImageObject();
    void ImImageObjectControl();
    void ImImageObjectDescriptor();
    void checkIODReservedBytes();
    void ImImageObjectPosition();
    void ImImageObjectData();
    void endImImageObject();
    void addCellToImage();
    // Sets the image's full size to the extent of its cells.
    void setFullSizeFromCells();
    void logOrientationStr(unsigned int value);
    void logMappingString(unsigned int value);

    zorDataBufferList rasterData;
    uint64_t imageColor;
    bool celled;
    unsigned short unitsPerInch;
    float originX, originY;
    float cellXOffset, cellYOffset;
    unsigned short imageXSize, imageYSize;
    unsigned short cellXSize, cellYSize;
    zorCell workingCell;
    zorImageObject* image; // handed to the caller
    unsigned short pageResolution;
};

#endif
