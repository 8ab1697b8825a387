// zorFileInfo: turns a list of file names, each of which may hold the
// wildcards "*" and "?" in its last path component, into the list of existing
// matching files, and walks that list. The file-input families build one over
// the input file list in strict mode; the font and resource lookups build one
// over a single pattern and try its matches in turn.
#ifndef ZORFILEINFO_H
#define ZORFILEINFO_H

#include "zorLinkedList.h"

class zorFileInfo {
public:
    zorFileInfo();
    // Takes over the list (names as new[] texts), then initialize().
    zorFileInfo(zorLinkedList<char>* list, bool strict);
    // A copy of name becomes the one entry (none for a null or empty name).
    zorFileInfo(const char* name, bool strict);
    ~zorFileInfo();

    zorFileInfo(const zorFileInfo&) = delete;
    zorFileInfo& operator=(const zorFileInfo&) = delete;

    // Replaces the names by the regular files that match them, in directory
    // order. Names that match nothing go to the missing text; in strict mode
    // one of them empties the whole list.
    void initialize();

    char* getFirst();
    char* getNext();   // null at the end and on every call after it

    char* getMissingFiles() const { return missingFiles; }
    void setMissingFiles(const char* text);
    bool isStrict() const { return strict; }
    void setStrict(bool value) { strict = value; }
    zorLinkedList<char>* getInputFileList() const { return inputList; }
    void setInputFileList(zorLinkedList<char>* list);
    zorNode<char>* getNextNode() const { return cursor; }
    void setNextNode(zorNode<char>* node) { cursor = node; }

    // A new text naming the file whose name equals the one of path without
    // regard to case, spelled as the directory spells it; null when none.
    static char* fetchFileUponCase(const char* path);

private:
    zorLinkedList<char>* inputList;
    zorNode<char>* cursor;
    bool strict;
    char* missingFiles;
};

#endif
