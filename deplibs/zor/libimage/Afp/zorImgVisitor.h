// zorImgVisitor: the writer of the image library's AFP objects, and
// zorImgAFPVisitor, which writes them as MO:DCA and IOCA bytes.
#ifndef ZORIMGVISITOR_H
#define ZORIMGVISITOR_H

#include "zorImgRecords.h"

class zorImgIOStream;
class zorString;
class zorImgAFPOly;
class zorImgAFPImage;
class zorImgAFPIOCAImage;

class zorImgVisitor {
public:
    zorImgVisitor(zorImgIOStream* stream, zorImgParamValue* parameters);
    // Virtual: an owner destroys its writer through this type.
    virtual ~zorImgVisitor();
    zorImgVisitor(const zorImgVisitor&) = delete;
    zorImgVisitor& operator=(const zorImgVisitor&) = delete;

    virtual int writeComment() = 0;
    virtual int writeOverlay(zorImgAFPOly* overlay) = 0;
    virtual int writeImage(zorImgAFPImage* image) = 0;
    virtual int writeIOCAImage(zorImgAFPIOCAImage* image) = 0;

    void setIPFileName(const char* text);
    const char* getIPFileName() const;

protected:
    zorImgIOStream* stream;        // not owned
    zorString* ipFileName;
    zorImgParamValue* parameters;  // indexed by ZORIMG_PARAM; not owned
};

class zorImgAFPVisitor : public zorImgVisitor {
public:
    zorImgAFPVisitor();
    zorImgAFPVisitor(zorImgIOStream* stream, zorImgParamValue* parameters);
    zorImgAFPVisitor(zorImgIOStream* stream, zorImgParamValue* parameters, bool with5A);
    ~zorImgAFPVisitor() override;

    // Errors throw zorImgException pointers: ZIL047 naming the field that
    // could not be written, ZIL048 for an image without data.
    int writeComment() override;
    int writeOverlay(zorImgAFPOly* overlay) override;
    int writeImage(zorImgAFPImage* image) override;
    // The IOCA segment, wrapped in an image object when parameter 7 is 1.
    int writeIOCAImage(zorImgAFPIOCAImage* image) override;
    int writeIOCAData(zorImgAFPIOCAImage* image);

    void setPageNr(int value) { pageNr = value; }
    int getPageNr() const { return pageNr; }

private:
    int flag5A() const { return with5A ? 1 : 0; }
    bool withWrapper() const;

    bool with5A;
    int pageNr; // zero-based, -1 none
};

#endif
