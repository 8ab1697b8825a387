// zorGlobalAFPIndex: the process-wide store of index entries and the document index list (held by the registry).
#ifndef ZORGLOBALAFPINDEX_H
#define ZORGLOBALAFPINDEX_H

class zorGlobalAFPIndex {
public:
    zorGlobalAFPIndex();
    ~zorGlobalAFPIndex();
    zorGlobalAFPIndex(const zorGlobalAFPIndex&) = delete;
    zorGlobalAFPIndex& operator=(const zorGlobalAFPIndex&) = delete;
};

#endif
