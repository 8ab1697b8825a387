/*
 * Appends tags to a list that the resource pool also receives, and removes them from under a walk
 * cursor.
 */
#include "zorCommentList.h"

#include "MetainfoTag.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"

void zorAddTag(zorTagList*& list, de::tovi::ips::metainfo::Tag* tag)
{
    if (tag == nullptr)
        return;
    if (list == nullptr) {
        list = new zorTagList(true);
        zorGlobalDSPool::getSingleton()->getGlobalRes()->setMetainfoTagList(list);
    }
    list->add(tag);
}

void zorRemoveTag(zorTagList* list, zorTagNode*& cursor)
{
    if (list == nullptr || list->getCount() == 0 || cursor == nullptr)
        return;
    // Fetched before the removal, because the node under the cursor does not outlive it.
    zorTagNode* before = cursor->getPreviousNode();
    list->remove(cursor);
    cursor = before;
}
