// zorGlobalZFM: the process-wide store of font-metric records (held by the
// registry), with the character maps that the AFP character set and code page
// parsers build for them. It owns everything it holds; records it does not
// hold yet are read from their ".zfm" files on first request.
#ifndef ZORGLOBALZFM_H
#define ZORGLOBALZFM_H

template <class T> class zorLinkedList;
class zorToviFontMetric;
class zorZFMParser;
struct _zorCharMapArray;

class zorGlobalZFM {
public:
    zorGlobalZFM();
    ~zorGlobalZFM();
    zorGlobalZFM(const zorGlobalZFM&) = delete;
    zorGlobalZFM& operator=(const zorGlobalZFM&) = delete;

    // The record of a character set: from memory, else from its file; null
    // for null, "DEFAULT" or no usable file. Names compare ignoring case.
    zorToviFontMetric* get(const char* name);
    zorToviFontMetric* getToviFontMetric(const char* name);
    bool doesFontMetricExist(const char* charSetName, const char* codePageName);
    // Takes the record over once (a record already added is ignored).
    void addToviFontMetric(zorToviFontMetric* record);

    void addCSCharMap(_zorCharMapArray* maps);
    void addCPCharMap(_zorCharMapArray* maps);
    _zorCharMapArray* getCSCharMap(const char* name);
    _zorCharMapArray* getCPCharMap(const char* name);

    // Replace a list, deleting the old one with its elements.
    void setToviFontMetrictList(zorLinkedList<zorToviFontMetric>* list);
    void setCSCharMapList(zorLinkedList<_zorCharMapArray>* list);
    void setCPCharMapList(zorLinkedList<_zorCharMapArray>* list);
    zorLinkedList<zorToviFontMetric>* getToviFontMetrictList() const { return records; }
    zorLinkedList<_zorCharMapArray>* getCSCharMapList() const { return csMaps; }
    zorLinkedList<_zorCharMapArray>* getCPCharMapList() const { return cpMaps; }

private:
    zorZFMParser* parser;
    zorLinkedList<zorToviFontMetric>* records;
    zorLinkedList<_zorCharMapArray>* csMaps;
    zorLinkedList<_zorCharMapArray>* cpMaps;
};

#endif
