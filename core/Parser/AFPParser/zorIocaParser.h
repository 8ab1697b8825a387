// zorIocaParser: reads one IOCA image object (BIM to EIM) into an image
// object of type IOCA: its name, object area, image data descriptor values
// and the bytes of all its Image Picture Data fields joined in order,
// unchanged. Data beyond ImageMaxCacheSize goes to a private spill file
// while the object is read.
#ifndef ZORIOCAPARSER_H
#define ZORIOCAPARSER_H

#include "zorAFPParser.h"
#include "zorDataBufferList.h"
#include "zorImageObject.h"

class zorStructuredField;

class zorIocaParser : public zorAFPParser {
public:
    zorIocaParser();
    ~zorIocaParser() override;

    int getLevelToShift() override { return (int)level; }
    int getType() override { return 12; }
    void* open() override { return nullptr; }

    // Reads the object from bim (already read) to its EIM; the caller owns
    // the image.
    zorImageObject* parse(zorStructuredField* bim);
    // parse with the caller's presentation-process default colour handed in
    // and the object's handed back; null when the object gave no image.
    zorImageObject* parseFor(zorAFPParser* caller, zorStructuredField* bim);
    // parseFor, the image added to owner (a page, overlay or segment);
    // images of resources are not inline.
    template <class Owner> void parseInto(zorAFPParser* caller, zorStructuredField* bim, Owner* owner, bool inlineImage)
    {
        zorImageObject* image = parseFor(caller, bim);
        if (image == nullptr)
            return;
        image->setInline(inlineImage);
        owner->addObject(image);
    }

    // Inserts an Image Encoding Parameter (no compression, RIDIC) before
    // every Image Data or Begin Tile of an image segment that lacks one.
    // *data must be new[]; it is replaced by a new[] buffer of at least
    // length + 4 per insertion. 1 when it changed the buffer, else 0.
    static int checkAndAddEncoding(char** data, long length);

    // The picture data list of the object being read (for tests).
    const zorDataBufferList* getPictureData() const { return &pictureData; }

private:
    // Bits per pixel of the picture data as the image library describes
    // it; 0 when it cannot.
    static unsigned char describedDepth(unsigned char* data, uint64_t length);
    void initialize();
    void beginImageObject();
    void objectEnvironmentGroup();
    void beginObjectEnvironmentGroup();
    void endObjectEnvironmentGroup();
    void objectAreaDescriptor();
    void objectAreaPosition();
    void mapImageObject();
    void imageDataDescriptor();
    void imageDescriptorParameters();
    void imagePictureData();
    void endImageObject();
    // Runs the handler; a field cut short loses only that field.

    zorDataBufferList pictureData;
    zorImageObject* image; // handed to the caller
};

#endif
