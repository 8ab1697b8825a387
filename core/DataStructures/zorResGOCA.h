// zorResGOCA: a GOCA graphics resource joined with the content container its
// parser fills. Only the PDF, PDF/A, PDF/UA, TIFF and JPEG outputs draw it.
#ifndef ZORRESGOCA_H
#define ZORRESGOCA_H

#include "zorPtocaMedia.h"
#include "zorRes.h"

class zorResGOCA : public zorRes, public zorPtocaMedia {
public:
    zorResGOCA();
    explicit zorResGOCA(const char* name);
    ~zorResGOCA() override;

    void write(zorVisitor* visitor, _zorFloatPoint position) override;
    // Positions every object again at each call.
    void fixAbsPosition() override;
    void writeObjectReference(zorVisitor*) override {}
    char* getPtocaMediaName() override { return getName(); }
    // Appends (null ignored) at the resource's include position; the object
    // keeps its sequence id.
    void addObject(zorGraphicObject* object) override;
    void setMappingOption(unsigned char o) { mappingOption = o; }
    unsigned char getMappingOption() const { return mappingOption; }

private:
    unsigned char mappingOption;
};

#endif
