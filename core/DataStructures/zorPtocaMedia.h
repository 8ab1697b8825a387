// zorPtocaMedia: the content container of AFP content (AFP pages and the
// resources that hold presentation text: overlays, page segments, GOCA
// objects, object containers). Each kind names itself.
#ifndef ZORPTOCAMEDIA_H
#define ZORPTOCAMEDIA_H

#include "zorMedia.h"

class zorPtocaMedia : public zorMedia {
public:
    zorPtocaMedia();
    explicit zorPtocaMedia(mediaType type);
    // A copy's shared lists are not freed (see zorMedia::setCopyPage).
    ~zorPtocaMedia() override;
    zorPtocaMedia(const zorPtocaMedia&) = delete;
    zorPtocaMedia& operator=(const zorPtocaMedia&) = delete;

    // The name of the page or resource this content belongs to.
    virtual char* getPtocaMediaName() = 0;

    // True when the content holds no object.
    bool isEmpty() const;
    // The presentation size (media units), as the environment gives it.
    void setPresentationSize(tagSIZE s) { presentationSize = s; }
    tagSIZE getPresentationSize() const { return presentationSize; }

    // Binds, once each, the mapped resources, the includes, the medium
    // includes and the script includes.
    void bind() override;

private:
    tagSIZE presentationSize;
    bool mappedBound;
    bool includesBound;
    bool mediumBound;
    bool scriptBound;
};

#endif
