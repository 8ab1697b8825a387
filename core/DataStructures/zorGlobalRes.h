// zorGlobalRes: the process-wide resource pool (one per run, held by the registry).
#ifndef ZORGLOBALRES_H
#define ZORGLOBALRES_H

#include "zorRes.h"

template <class T> class zorLinkedList;
namespace de {
namespace tovi {
namespace utils {
template <class T> class DLinkedList;
}
namespace ips {
namespace metainfo {
class Tag;
}
}
}
}

class zorGlobalRes {
public:
    zorGlobalRes();
    ~zorGlobalRes();
    zorGlobalRes(const zorGlobalRes&) = delete;
    zorGlobalRes& operator=(const zorGlobalRes&) = delete;

    // BEGIN resource lists and lookups (first shape; the font logging reads
    // them). Names are compared ignoring case; a font (kind 3) that has no
    // exact match is found by its first eight characters with the second one
    // as a wildcard, the last such resource winning.
    // The pool: add appends (null ignored); get finds a resource of the kind.
    void add(zorRes* res);
    zorRes* get(const char* name, zorRes::ResType type);
    // Resources built from structured fields (scripts, PDF input): the global
    // list lives for the run, the document list for a document. Ids are
    // count + 1000 and count + 500.
    void addResourceToSFGlobalList(zorRes* res);
    void addResourceToSFDocumentList(zorRes* res);
    zorRes* getResourceFromSFGlobalList(const char* name, zorRes::ResType type);
    zorRes* getResourceFromSFDocumentList(const char* name, zorRes::ResType type);

    // The run's meta-information tags (owned): setting deletes the list
    // held before; null leaves none.
    void setMetainfoTagList(de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* list);
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* getMetainfoTagList() const { return metainfoTags; }

private:
    de::tovi::utils::DLinkedList<de::tovi::ips::metainfo::Tag>* metainfoTags;
    zorLinkedList<zorRes>* pooled;
    zorLinkedList<zorRes>* sfGlobalList;
    zorLinkedList<zorRes>* sfDocumentList;
    // END resource lists and lookups
};

#endif
