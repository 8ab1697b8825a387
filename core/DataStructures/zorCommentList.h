// zorCommentList: the comments of a document or page (owned) with the walk
// cursor both share: next without a current comment starts from the first,
// and removing the comment under the cursor steps the cursor back.
#ifndef ZORCOMMENTLIST_H
#define ZORCOMMENTLIST_H

#include "DLinkedList.h"
#include "MetainfoComment.h"

namespace de {
namespace tovi {
namespace ips {
namespace metainfo {
class Tag;
}
}
}
}
typedef de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag> zorTagList;
typedef de::tovi::utils::DNode<de::tovi::ips::metainfo::Tag> zorTagNode;

// Appends a tag to a holder's list; the list is made on first use (owning
// its tags) and handed to the resource pool, which keeps it for the run.
void zorAddTag(zorTagList*& list, de::tovi::ips::metainfo::Tag* tag);
// Deletes the tag under the walk cursor (with everything below it) and steps
// the cursor back to the tag before, so the next step gives the tag that
// followed. Nothing without a cursor or an empty list.
void zorRemoveTag(zorTagList* list, zorTagNode*& cursor);

class zorCommentList {
public:
    typedef de::tovi::ips::metainfo::Comment Comment;
    typedef de::tovi::utils::DNode<Comment> Node;

    zorCommentList() : list(nullptr), cursor(nullptr) {}
    ~zorCommentList() { delete list; }
    zorCommentList(const zorCommentList&) = delete;
    zorCommentList& operator=(const zorCommentList&) = delete;

    // Appends (list made on first use, owning) and records the node on the
    // comment; the caller names the parent. False for a null comment.
    bool add(Comment* comment)
    {
        if (comment == nullptr)
            return false;
        if (list == nullptr)
            list = new de::tovi::utils::DLinkedList<Comment>(true);
        list->add(comment);
        comment->setNode(list->getLast());
        return true;
    }
    de::tovi::utils::DLinkedList<Comment>* getList() const { return list; }
    Comment* getFirst()
    {
        cursor = list != nullptr ? list->getFirst() : nullptr;
        return cursor != nullptr ? cursor->getInfo() : nullptr;
    }
    Comment* getNext()
    {
        if (cursor == nullptr)
            return getFirst();
        cursor = cursor->getNextNode();
        return cursor != nullptr ? cursor->getInfo() : nullptr;
    }
    // Deletes the node's comment; nothing for a null node or without a list.
    void remove(Node* node)
    {
        if (node == nullptr || list == nullptr)
            return;
        if (node == cursor)
            cursor = node->getPreviousNode();
        list->remove(node);
    }

private:
    de::tovi::utils::DLinkedList<Comment>* list;
    Node* cursor;
};

#endif
