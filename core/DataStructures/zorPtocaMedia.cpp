#include "zorPtocaMedia.h"

zorPtocaMedia::zorPtocaMedia() {}

zorPtocaMedia::~zorPtocaMedia()
{
    deleteLists();
}
