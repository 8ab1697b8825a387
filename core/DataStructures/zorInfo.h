// zorInfo: the polymorphic base of items that callers attach to a document
// (user data).
#ifndef ZORINFO_H
#define ZORINFO_H

class zorInfo {
public:
    zorInfo() {}
    virtual ~zorInfo() {}
};

#endif
