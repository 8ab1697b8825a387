// zorPtocaMedia: the content container of AFP pages, overlays and GOCA
// resources. It owns its objects and resource lists. (This is the part that
// the resources use; the document model grows it in place.)
#ifndef ZORPTOCAMEDIA_H
#define ZORPTOCAMEDIA_H

#include "zorMedia.h"

class zorPtocaMedia : public zorMedia {
public:
    zorPtocaMedia();
    ~zorPtocaMedia() override;

    // The name of the page or resource that joins this container.
    virtual char* getPtocaMediaName() = 0;
};

#endif
