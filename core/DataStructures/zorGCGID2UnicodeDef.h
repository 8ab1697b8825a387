// zorGCGID2UnicodeDef: the GCGID-to-Unicode table (held by the registry).
#ifndef ZORGCGID2UNICODEDEF_H
#define ZORGCGID2UNICODEDEF_H

class zorGCGID2UnicodeDef {
public:
    zorGCGID2UnicodeDef();
    ~zorGCGID2UnicodeDef();
    zorGCGID2UnicodeDef(const zorGCGID2UnicodeDef&) = delete;
    zorGCGID2UnicodeDef& operator=(const zorGCGID2UnicodeDef&) = delete;
};

#endif
