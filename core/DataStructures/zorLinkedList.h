// zorLinkedList<T>, zorNode<T>: the ordered, singly linked list of element
// pointers that holds every collection of the library.
//
// A list either owns its elements (delete-info mode on: every removal except
// removeFromList deletes the element of the node it frees) or only refers to
// them. The mode is read at the moment of each removal, so callers hand
// elements to another owner by switching it off before deleting the list.
//
// There is no cursor: callers walk with getFirst/getNext and read each node's
// element with getInfo. Positions count from 0.
#ifndef ZORLINKEDLIST_H
#define ZORLINKEDLIST_H

// The warnings of a list go to the console (unless QuietMode is on) and to the
// log (when bit 1 of its level mask is set). They are emitted out of line so
// that this header does not pull in the option model and the log.
enum zorLinkedListWarning {
    ZOR_LIST_WARN_INSERT_INVALID_INDEX = 0,  // insert at a position below 0
    ZOR_LIST_WARN_INSERT_EMPTY_LIST = 1,     // insert above 0 into an empty list
    ZOR_LIST_WARN_INSERT_AT_END = 2,         // insert at or beyond the count
    ZOR_LIST_WARN_REMOVE_INVALID_POS = 3,    // remove below 0 or above count
    ZOR_LIST_WARN_REMOVE_EMPTY_LIST = 4      // remove from an empty list
};
void zorLinkedListWarn(zorLinkedListWarning kind, int position);

// How an owning list deletes an element. Class types go through `delete`,
// which runs their destructor (virtual or not) and releases the storage; a
// text element is a zero-terminated character array made with new[], so it
// has to be released with delete[].
template <class T>
struct zorListElementDeleter {
    static void destroy(T* element) { delete element; }
};
template <>
struct zorListElementDeleter<char> {
    static void destroy(char* element) { delete[] element; }
};

template <class T>
class zorNode {
public:
    // The element starts null rather than indeterminate, so a node that was
    // never given one reads as empty.
    zorNode() : info(nullptr), next(nullptr) {}
    explicit zorNode(T* element) : info(element), next(nullptr) {}
    // A node never deletes its element.
    ~zorNode() {}

    T* getInfo() { return info; }
    void setInfo(T* element) { info = element; }
    zorNode<T>* getNextNodePtr() { return next; }
    void setNextNodePtr(zorNode<T>* node) { next = node; }

private:
    T* info;
    zorNode<T>* next;
};

template <class T>
class zorLinkedList {
public:
    explicit zorLinkedList(bool deleteInfo)
        : first(nullptr), last(nullptr), count(0), deleteInfoMode(deleteInfo) {}
    ~zorLinkedList() { removeAll(); }

    zorLinkedList(const zorLinkedList&) = delete;
    zorLinkedList& operator=(const zorLinkedList&) = delete;

    void setDeleteInfoMode(bool mode) { deleteInfoMode = mode; }
    bool isInfoDeleteMode() { return deleteInfoMode; }
    int getCount() { return count; }
    bool isEmpty() { return count == 0; }

    zorNode<T>* getFirst() { return first; }
    zorNode<T>* getLast() { return last; }

    // Appends; a null element is ignored. An element already in the list is
    // added again (membership is by pointer and not checked here).
    void add(T* element)
    {
        if (element == nullptr)
            return;
        zorNode<T>* node = new zorNode<T>(element);
        if (first == nullptr) {
            first = node;
            last = node;
        } else {
            last->setNextNodePtr(node);
            last = node;
        }
        ++count;
    }

    // Inserts so that the element gets index `position`; a position at or
    // beyond the end appends with a warning. A null element is inserted.
    void insert(T* element, int position)
    {
        if (position < 0) {
            zorLinkedListWarn(ZOR_LIST_WARN_INSERT_INVALID_INDEX, position);
            return;
        }
        zorNode<T>* node = new zorNode<T>(element);
        if (first == nullptr) {
            first = node;
            last = node;
            if (position > 0)
                zorLinkedListWarn(ZOR_LIST_WARN_INSERT_EMPTY_LIST, position);
        } else if (position == 0) {
            node->setNextNodePtr(first);
            first = node;
        } else {
            zorNode<T>* at = first;
            for (int i = 0; i < position - 1 && at->getNextNodePtr() != nullptr; ++i)
                at = at->getNextNodePtr();
            if (at->getNextNodePtr() != nullptr) {
                node->setNextNodePtr(at->getNextNodePtr());
                at->setNextNodePtr(node);
            } else {
                zorLinkedListWarn(ZOR_LIST_WARN_INSERT_AT_END, position);
                at->setNextNodePtr(node);
                last = node;
            }
        }
        ++count;
    }

    // Inserts the element where `node` stands: the node takes the new
    // element and its old element moves into a new node right after it.
    void insert(T* element, zorNode<T>* node)
    {
        if (element == nullptr || node == nullptr)
            return;
        zorNode<T>* moved = new zorNode<T>(node->getInfo());
        moved->setNextNodePtr(node->getNextNodePtr());
        node->setInfo(element);
        node->setNextNodePtr(moved);
        if (last == node)
            last = moved;
        ++count;
    }

    T* getElementAt(int position)
    {
        if (first == nullptr || position < 0 || position >= count)
            return nullptr;
        zorNode<T>* node = first;
        for (int i = 0; i < position && node != nullptr; ++i)
            node = node->getNextNodePtr();
        return node != nullptr ? node->getInfo() : nullptr;
    }

    zorNode<T>* getNext(zorNode<T>* node)
    {
        if (first == nullptr || node == nullptr)
            return nullptr;
        return node->getNextNodePtr();
    }

    // Removes the element at `position`; the count itself is accepted and
    // removes the last element.
    void remove(int position)
    {
        if (position < 0 || position > count) {
            zorLinkedListWarn(ZOR_LIST_WARN_REMOVE_INVALID_POS, position);
            return;
        }
        if (first == nullptr) {
            zorLinkedListWarn(ZOR_LIST_WARN_REMOVE_EMPTY_LIST, position);
            return;
        }
        if (position == count)
            position = count - 1;
        zorNode<T>* prev = nullptr;
        zorNode<T>* node = first;
        // Stop at the last node whatever the count says, so that a count out
        // of step with the chain never walks past its end.
        for (int i = 0; i < position && node->getNextNodePtr() != nullptr; ++i) {
            prev = node;
            node = node->getNextNodePtr();
        }
        unlink(prev, node);
        freeNode(node);
    }

    // Removes `node`, whose predecessor is `prev` (null for the first node).
    void remove(zorNode<T>* prev, zorNode<T>* node)
    {
        if (node == nullptr)
            return;
        unlink(prev, node);
        freeNode(node);
    }

    // Keeps the first `from` elements and frees the nodes from index `from`
    // up to index `to` - 1 (`to` 0 stands for the count). The elements of the
    // freed nodes are never deleted, whatever the mode: the caller keeps them.
    void removeFromList(int from, int to)
    {
        if (first == nullptr || from > count)
            return;
        if (to == 0)
            to = count;
        // Outside the callers' contract (1 <= from <= to <= count) the range
        // is clamped rather than walked past the end of the chain.
        if (from < 1 || to < from)
            return;
        if (to > count)
            to = count;
        zorNode<T>* keep = first;
        for (int i = 0; i < from - 1 && keep->getNextNodePtr() != nullptr; ++i)
            keep = keep->getNextNodePtr();
        for (int i = 0; i < to - from; ++i) {
            zorNode<T>* drop = keep->getNextNodePtr();
            if (drop == nullptr)
                break;
            keep->setNextNodePtr(drop->getNextNodePtr());
            delete drop;
            --count;
        }
        if (keep->getNextNodePtr() == nullptr)
            last = keep;
    }

    // Frees every node after `node`, deleting their elements as the mode says.
    void removeAllAfter(zorNode<T>* node)
    {
        if (node == nullptr)
            return;
        zorNode<T>* cur = node->getNextNodePtr();
        node->setNextNodePtr(nullptr);
        while (cur != nullptr) {
            zorNode<T>* next = cur->getNextNodePtr();
            freeNode(cur);
            --count;
            cur = next;
        }
        last = node;
    }

    void removeAll()
    {
        zorNode<T>* cur = first;
        // Unlink before deleting: an element's destructor may look at the
        // list it sat in.
        first = nullptr;
        last = nullptr;
        count = 0;
        while (cur != nullptr) {
            zorNode<T>* next = cur->getNextNodePtr();
            freeNode(cur);
            cur = next;
        }
    }

    bool doesExist(T* element)
    {
        if (element == nullptr)
            return false;
        for (zorNode<T>* node = getFirst(); node != nullptr; node = getNext(node))
            if (node->getInfo() != nullptr && node->getInfo() == element)
                return true;
        return false;
    }

private:
    void unlink(zorNode<T>* prev, zorNode<T>* node)
    {
        zorNode<T>* next = node->getNextNodePtr();
        if (prev == nullptr) {
            first = next;
            if (next == nullptr)
                last = nullptr;
        } else {
            prev->setNextNodePtr(next);
            if (next == nullptr)
                last = prev;
        }
        --count;
    }

    // Deletes the node's element when the list owns it (mode read now), then
    // frees the node.
    void freeNode(zorNode<T>* node)
    {
        if (deleteInfoMode) {
            T* element = node->getInfo();
            node->setInfo(nullptr);
            if (element != nullptr)
                zorListElementDeleter<T>::destroy(element);
        }
        delete node;
    }

    zorNode<T>* first;
    zorNode<T>* last;
    int count;
    bool deleteInfoMode;
};

// Appends element to an owning list that is created on first use (held in
// list); a null element is ignored. Returns the list's new count (0 for null).
template <class T>
int zorAppendOwned(zorLinkedList<T>*& list, T* element)
{
    if (element == nullptr)
        return 0;
    if (list == nullptr)
        list = new zorLinkedList<T>(true);
    list->add(element);
    return list->getCount();
}

// A walk over a list whose holder keeps the cursor: first sets the cursor to
// the first node, next steps on; both give the element or null (next gives
// null before any first and at the end).
template <class T>
T* zorWalkFirst(zorLinkedList<T>* list, zorNode<T>*& cursor)
{
    cursor = list != nullptr ? list->getFirst() : nullptr;
    return cursor != nullptr ? cursor->getInfo() : nullptr;
}

template <class T>
T* zorWalkNext(zorNode<T>*& cursor)
{
    if (cursor != nullptr)
        cursor = cursor->getNextNodePtr();
    return cursor != nullptr ? cursor->getInfo() : nullptr;
}

#endif
