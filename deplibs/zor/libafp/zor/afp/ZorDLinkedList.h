// zor::DLinkedList and zor::DNode (the file name keeps clear of another list
// header on the include path): the writer library's one container, a
// doubly linked list of element pointers. Node pointers stay valid for the
// life of the node, so containers keep them as positions (how far a child
// has been written). In delete-info mode the list owns its elements and
// deletes each with its node.
#ifndef ZOR_ZORDLINKEDLIST_H
#define ZOR_ZORDLINKEDLIST_H

#include <cstdio>

#include "Writable.h"

namespace zor {

// The text thrown for a bad position, formatted into storage that stays
// valid after the throw (one buffer per thread, so a second list in another
// thread cannot overwrite a message being read).
char* listPositionMessage(int position);

template <class T> class DNode : public Object {
public:
    DNode() = default;
    explicit DNode(T* element) : info(element) {}
    ~DNode() override = default;
    DNode(const DNode&) = delete;
    DNode& operator=(const DNode&) = delete;

    void setInfo(T* element) { info = element; }
    T* getInfo() const { return info; }
    void setNextNode(DNode* node) { next = node; }
    DNode* getNextNode() const { return next; }
    void setPreviousNode(DNode* node) { previous = node; }
    DNode* getPreviousNode() const { return previous; }

private:
    T* info = nullptr;
    DNode* next = nullptr;
    DNode* previous = nullptr;
};

template <class T> class DLinkedList : public Object {
public:
    explicit DLinkedList(bool deleteInfo = false) : deleteInfoMode(deleteInfo) {}
    ~DLinkedList() override { removeAll(); }
    DLinkedList(const DLinkedList&) = delete;
    DLinkedList& operator=(const DLinkedList&) = delete;

    void setDeleteInfoMode(bool mode) { deleteInfoMode = mode; }
    bool isInfoDeleteMode() const { return deleteInfoMode; }
    int getCount() const { return count; }
    bool isEmpty() const { return count == 0; }

    // Appends; a null element is ignored.
    void add(T* element)
    {
        if (element == nullptr)
            return;
        linkLast(new DNode<T>(element));
    }

    // Puts the element at the position: 0 is the head, a position at or
    // past the end appends. A negative position throws the message text
    // (char*) and leaves the list unchanged. A null element is inserted.
    void insert(T* element, int position)
    {
        if (position < 0)
            throw listPositionMessage(position);
        DNode<T>* node = new DNode<T>(element);
        if (first == nullptr || position >= count) {
            linkLast(node);
            return;
        }
        if (position == 0) {
            node->setNextNode(first);
            first->setPreviousNode(node);
            first = node;
            ++count;
            return;
        }
        DNode<T>* before = first;
        for (int i = 1; i < position; ++i)
            before = before->getNextNode();
        DNode<T>* after = before->getNextNode();
        node->setPreviousNode(before);
        node->setNextNode(after);
        before->setNextNode(node);
        after->setPreviousNode(node);
        ++count;
    }

    DNode<T>* getFirst() const { return first; }
    DNode<T>* getLast() const { return last; }
    DNode<T>* getNext(DNode<T>* node) const { return node != nullptr && count > 0 ? node->getNextNode() : nullptr; }
    DNode<T>* getPrevious(DNode<T>* node) const
    {
        return node != nullptr && count > 0 ? node->getPreviousNode() : nullptr;
    }

    T* getElementAt(int position) const
    {
        if (position < 0 || position >= count)
            return nullptr;
        DNode<T>* node = first;
        for (int i = 0; i < position; ++i)
            node = node->getNextNode();
        return node->getInfo();
    }

    // Removes the node at the position; the count itself stands for the
    // last node. Below 0 or past the count throws the message text and
    // leaves the list unchanged.
    void remove(int position)
    {
        if (position < 0 || position > count)
            throw listPositionMessage(position);
        if (count == 0)
            return;
        if (position == count)
            position = count - 1;
        DNode<T>* node = first;
        for (int i = 0; i < position; ++i)
            node = node->getNextNode();
        remove(node);
    }

    // Removes a node of this list in constant time; null is ignored.
    void remove(DNode<T>* node)
    {
        if (node == nullptr)
            return;
        DNode<T>* previous = node->getPreviousNode();
        DNode<T>* next = node->getNextNode();
        if (previous != nullptr)
            previous->setNextNode(next);
        else
            first = next;
        if (next != nullptr)
            next->setPreviousNode(previous);
        else
            last = previous;
        --count;
        dropNode(node);
    }

    void removeAll()
    {
        DNode<T>* node = first;
        first = last = nullptr;
        count = 0;
        while (node != nullptr) {
            DNode<T>* next = node->getNextNode();
            dropNode(node);
            node = next;
        }
    }

    // Keeps the list's first `from` elements; `to` of 0 stands for the
    // count. Other ranges cut nothing.
    void removeFromList(int from, int to)
    {
        if (count == 0 || from > count)
            return;
        if (to == 0)
            to = count;
        if (from < 1 || to != count || from == count)
            return;
        DNode<T>* keep = first;
        for (int i = 1; i < from; ++i)
            keep = keep->getNextNode();
        removeAllAfter(keep);
    }

    // Removes every node after the given one; null is ignored.
    void removeAllAfter(DNode<T>* node)
    {
        if (node == nullptr)
            return;
        DNode<T>* next = node->getNextNode();
        node->setNextNode(nullptr);
        last = node;
        while (next != nullptr) {
            DNode<T>* following = next->getNextNode();
            --count;
            dropNode(next);
            next = following;
        }
    }

private:
    void linkLast(DNode<T>* node)
    {
        if (last == nullptr) {
            first = last = node;
        } else {
            last->setNextNode(node);
            node->setPreviousNode(last);
            last = node;
        }
        ++count;
    }

    void dropNode(DNode<T>* node)
    {
        if (deleteInfoMode && node->getInfo() != nullptr) {
            T* element = node->getInfo();
            node->setInfo(nullptr);
            delete element;
        }
        delete node;
    }

    DNode<T>* first = nullptr;
    DNode<T>* last = nullptr;
    int count = 0;
    bool deleteInfoMode;
};

} // namespace zor

#endif
