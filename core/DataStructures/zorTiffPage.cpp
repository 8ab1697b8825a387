/*
 * Sends the page through an initialised visitor; the page counts as written only once finalizePage
 * has returned.
 */
#include "zorTiffPage.h"

#include "zorVisitor.h"

void zorTiffPage::write(zorVisitor* visitor)
{
    if (visitor == nullptr || !visitor->isInitialized())
        return;
    visitor->initializePage(this);
    visitor->writeTiffObject(nullptr);
    visitor->writeWatermark();
    visitor->finalizePage();
    setWritten(true);
}
