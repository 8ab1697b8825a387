/*
 * Binds the mapped resources, includes, medium includes and script includes of AFP content in that
 * fixed order, each once per container.
 */
#include "zorPtocaMedia.h"

#include "zorGraphicObject.h"

zorPtocaMedia::zorPtocaMedia() : zorPtocaMedia(MEDIA_NONE) {}

zorPtocaMedia::zorPtocaMedia(mediaType type)
    : zorMedia(type), presentationSize{0, 0}, mappedBound(false),
      includesBound(false), mediumBound(false), scriptBound(false)
{
}

zorPtocaMedia::~zorPtocaMedia()
{
}

bool zorPtocaMedia::isEmpty() const
{
    zorLinkedList<zorGraphicObject>* list = getObjectList();
    return list == nullptr || list->getCount() == 0;
}

void zorPtocaMedia::bind()
{
    if (!mappedBound) {
        fetchMappedRes();
        // Set only after the fetch has returned: if it throws, the next bind tries it again, while
        // steps already finished are skipped.
        mappedBound = true;
    }
    if (!includesBound) {
        bindIncludedRes();
        includesBound = true;
    }
    if (!mediumBound) {
        bindMediumRes();
        mediumBound = true;
    }
    if (!scriptBound) {
        bindScriptIncludedRes();
        scriptBound = true;
    }
    setBounded(true);
}
