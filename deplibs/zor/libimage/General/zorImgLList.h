// zorImgLList: a singly linked list of element pointers. In delete-info mode
// the list owns its elements and deletes each one whose node it removes;
// otherwise it frees only its nodes. A node never deletes its element.
#ifndef ZORIMGLLIST_H
#define ZORIMGLLIST_H

template <class T> class zorImgNode {
public:
    zorImgNode() : Info(nullptr), Next(nullptr) {}
    explicit zorImgNode(T* info) : Info(info), Next(nullptr) {}

    void setInfo(T* info) { Info = info; }
    T* getInfo() const { return Info; }
    void setNextNodePtr(zorImgNode* next) { Next = next; }
    zorImgNode* getNextNodePtr() const { return Next; }

private:
    T* Info;
    zorImgNode* Next;
};

template <class T> class zorImgLList {
public:
    typedef zorImgNode<T> Node;

    explicit zorImgLList(bool deleteInfoMode) : First(nullptr), Last(nullptr), Count(0), DeleteInfoMode(deleteInfoMode) {}
    ~zorImgLList() { removeAll(); }
    zorImgLList(const zorImgLList&) = delete;
    zorImgLList& operator=(const zorImgLList&) = delete;

    // Appends; nothing for null.
    void add(T* element)
    {
        if (element != nullptr)
            append(element);
    }

    // Position 0 inserts at the front, a larger one after the node at
    // position - 1 or at the end of a shorter list; a negative one nothing.
    void insert(T* element, int position)
    {
        if (position < 0)
            return;
        if (position >= Count || First == nullptr) {
            append(element);
            return;
        }
        Node* node = new Node(element);
        if (position == 0) {
            node->setNextNodePtr(First);
            First = node;
        } else {
            Node* before = nodeAt(position - 1);
            node->setNextNodePtr(before->getNextNodePtr());
            before->setNextNodePtr(node);
        }
        ++Count;
    }

    Node* getFirst() const { return First; }
    Node* getLast() const { return Last; }
    Node* getNext(Node* node) const { return First == nullptr || node == nullptr ? nullptr : node->getNextNodePtr(); }
    T* getElementAt(int index) const
    {
        Node* node = nodeAt(index);
        return node != nullptr ? node->getInfo() : nullptr;
    }
    int getCount() const { return Count; }
    bool isEmpty() const { return Count == 0; }
    void setDeleteInfoMode(bool mode) { DeleteInfoMode = mode; }
    bool isInfoDeleteMode() const { return DeleteInfoMode; }

    // Positions 0 to Count - 1, and Count itself for the last node.
    void remove(int position)
    {
        if (First == nullptr || position < 0 || position > Count)
            return;
        if (position == Count)
            position = Count - 1;
        Node* previous = position > 0 ? nodeAt(position - 1) : nullptr;
        remove(previous, previous != nullptr ? previous->getNextNodePtr() : First);
    }

    // Removes node, whose predecessor is previous (null for the first).
    void remove(Node* previous, Node* node)
    {
        if (node == nullptr)
            return;
        Node* next = node->getNextNodePtr();
        if (previous == nullptr)
            First = next;
        else
            previous->setNextNodePtr(next);
        if (Last == node)
            Last = previous;
        release(node);
        --Count;
    }

    // Keeps the first start nodes and removes those at start to end - 1;
    // end 0 means to the end of the list.
    void removeFromList(int start, int end)
    {
        if (start < 1 || start > Count)
            return;
        int stop = end == 0 || end > Count ? Count : end;
        Node* keep = nodeAt(start - 1);
        for (int i = start; i < stop; ++i)
            remove(keep, keep->getNextNodePtr());
    }

    void removeAllAfter(Node* node)
    {
        if (node == nullptr)
            return;
        while (node->getNextNodePtr() != nullptr)
            remove(node, node->getNextNodePtr());
    }

    void removeAll()
    {
        while (First != nullptr)
            remove(nullptr, First);
    }

private:
    void append(T* element)
    {
        Node* node = new Node(element);
        if (Last == nullptr)
            First = node;
        else
            Last->setNextNodePtr(node);
        Last = node;
        ++Count;
    }

    Node* nodeAt(int index) const
    {
        if (index < 0 || index >= Count)
            return nullptr;
        Node* node = First;
        for (int i = 0; i < index && node != nullptr; ++i)
            node = node->getNextNodePtr();
        return node;
    }

    void release(Node* node)
    {
        if (DeleteInfoMode)
            delete node->getInfo();
        delete node;
    }

    Node* First;
    Node* Last;
    int Count;
    bool DeleteInfoMode;
};

#endif
