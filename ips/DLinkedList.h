// DLinkedList<T>, DNode<T>: the ordered, doubly linked list of element
// pointers of the intermediate font model and the meta-information tags.
//
// A list either owns its elements (delete-info mode on: every removal deletes
// the element of the node it frees) or only refers to them. The mode is read
// at the moment of each removal. The list always owns its nodes.
//
// There is no cursor: callers walk with getFirst/getNext (or getLast/
// getPrevious) and keep a node pointer themselves where they need one. A kept
// node becomes invalid when it is removed, so such callers step back to the
// previous node before removing. Positions count from 0.
//
// remove(int) and insert with a position they cannot take throw a pointer to
// char, "Warning! Invalid element position (%d) to delete", and leave the list
// as it was. The text stays valid until the next such failure.
#ifndef DLINKEDLIST_H
#define DLINKEDLIST_H

namespace de {
namespace tovi {
namespace utils {

// The text of a refused position, in storage that outlives the throw.
char* dLinkedListPositionMessage(int position);

template <class T>
class DNode {
public:
    DNode() : info(nullptr), next(nullptr), previous(nullptr) {}
    explicit DNode(T* element) : info(element), next(nullptr), previous(nullptr) {}
    // A node never deletes its element.
    ~DNode() {}
    DNode(const DNode&) = delete;
    DNode& operator=(const DNode&) = delete;

    void setInfo(T* element) { info = element; }
    T* getInfo() const { return info; }
    void setNextNode(DNode<T>* node) { next = node; }
    DNode<T>* getNextNode() const { return next; }
    void setPreviousNode(DNode<T>* node) { previous = node; }
    DNode<T>* getPreviousNode() const { return previous; }

private:
    T* info;
    DNode<T>* next;
    DNode<T>* previous;
};

template <class T>
class DLinkedList {
public:
    explicit DLinkedList(bool deleteInfo)
        : first(nullptr), last(nullptr), count(0), deleteInfo(deleteInfo)
    {
    }
    ~DLinkedList() { removeAll(); }
    DLinkedList(const DLinkedList&) = delete;
    DLinkedList& operator=(const DLinkedList&) = delete;

    void setDeleteInfoMode(bool b) { deleteInfo = b; }
    bool isInfoDeleteMode() const { return deleteInfo; }
    int getCount() const { return count; }
    bool isEmpty() const { return count == 0; }

    DNode<T>* getFirst() const { return first; }
    DNode<T>* getLast() const { return last; }
    DNode<T>* getNext(DNode<T>* node) const
    {
        return count == 0 || node == nullptr ? nullptr : node->getNextNode();
    }
    DNode<T>* getPrevious(DNode<T>* node) const
    {
        return count == 0 || node == nullptr ? nullptr : node->getPreviousNode();
    }

    // Null when the position is outside 0 to count - 1.
    T* getElementAt(int position) const
    {
        if (count == 0 || position < 0 || position >= count)
            return nullptr;
        return nodeAt(position)->getInfo();
    }

    // A null element is ignored.
    void add(T* element)
    {
        if (element != nullptr)
            add(new DNode<T>(element));
    }

    // Appends the caller's node as it is; the list deletes it later. The node
    // must not be linked into any list.
    void add(DNode<T>* node)
    {
        if (node == nullptr)
            return;
        node->setNextNode(nullptr);
        node->setPreviousNode(last);
        if (last != nullptr)
            last->setNextNode(node);
        else
            first = node;
        last = node;
        ++count;
    }

    // The element takes the given position; a position at or beyond the count
    // appends. A null element is stored like any other.
    void insert(T* element, int position)
    {
        if (position < 0)
            throw dLinkedListPositionMessage(position);
        if (count == 0 || position >= count) {
            add(new DNode<T>(element));
            return;
        }
        DNode<T>* node = new DNode<T>(element);
        DNode<T>* before = position == 0 ? nullptr : nodeAt(position - 1);
        DNode<T>* after = before != nullptr ? before->getNextNode() : first;
        node->setPreviousNode(before);
        node->setNextNode(after);
        after->setPreviousNode(node);
        if (before != nullptr)
            before->setNextNode(node);
        else
            first = node;
        ++count;
    }

    // Positions 0 to count are taken: count stands for the last node. Nothing
    // happens on an empty list.
    void remove(int position)
    {
        if (position < 0 || position > count)
            throw dLinkedListPositionMessage(position);
        if (count == 0)
            return;
        remove(nodeAt(position == count ? count - 1 : position));
    }

    // Unlinks and deletes a node of this list (and its element in owning
    // mode); a null node is ignored.
    void remove(DNode<T>* node)
    {
        if (node == nullptr)
            return;
        DNode<T>* before = node->getPreviousNode();
        DNode<T>* after = node->getNextNode();
        if (before != nullptr)
            before->setNextNode(after);
        else
            first = after;
        if (after != nullptr)
            after->setPreviousNode(before);
        else
            last = before;
        destroy(node);
        --count;
    }

    // Deletes every node after the given one, which becomes the last.
    void removeAllAfter(DNode<T>* node)
    {
        if (node == nullptr)
            return;
        DNode<T>* next = node->getNextNode();
        node->setNextNode(nullptr);
        last = node;
        while (next != nullptr) {
            DNode<T>* following = next->getNextNode();
            destroy(next);
            --count;
            next = following;
        }
    }

    void removeAll()
    {
        DNode<T>* node = first;
        first = nullptr;
        last = nullptr;
        count = 0;
        while (node != nullptr) {
            DNode<T>* following = node->getNextNode();
            destroy(node);
            node = following;
        }
    }

private:
    // Walks from the nearer end; position is within 0 to count - 1.
    DNode<T>* nodeAt(int position) const
    {
        DNode<T>* node;
        if (position < count / 2) {
            node = first;
            for (int i = 0; i < position; ++i)
                node = node->getNextNode();
        } else {
            node = last;
            for (int i = count - 1; i > position; --i)
                node = node->getPreviousNode();
        }
        return node;
    }

    void destroy(DNode<T>* node)
    {
        if (deleteInfo && node->getInfo() != nullptr) {
            T* element = node->getInfo();
            node->setInfo(nullptr);
            delete element;
        }
        delete node;
    }

    DNode<T>* first;
    DNode<T>* last;
    int count;
    bool deleteInfo;
};

} // namespace utils
} // namespace tovi
} // namespace de

#endif
