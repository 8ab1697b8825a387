// zorRes: the base of every AFP resource the pool holds (fonts, code pages,
// overlays, page segments, ...). This is the part the core services use; the
// resource subsystem grows it in place.
#ifndef ZORRES_H
#define ZORRES_H

class zorRes {
public:
    // Resource kinds.
    enum ResType {
        RES_NONE = 0,
        RES_OVERLAY = 1,
        RES_PAGESEGMENT = 2,
        RES_FONT = 3,
        RES_CODEPAGE = 4,
        RES_MEDIUMMAP = 5,
        RES_FORMDEF = 6,
        RES_GOCA = 7,
        RES_OBJECTCONTAINER = 8
    };

    zorRes();
    virtual ~zorRes();
    zorRes(const zorRes&) = delete;
    zorRes& operator=(const zorRes&) = delete;

    // Name: a copy is stored; null clears.
    void setName(const char* name);
    char* getName() const { return name; }
    void setType(ResType t) { type = t; }
    ResType getType() const { return type; }
    // True for a resource of the pool's structured-field lists (built by a
    // script or from PDF input rather than read from a resource library).
    void setSFResource(bool b) { sfResource = b; }
    bool isSFResource() const { return sfResource; }
    void setId(int i) { id = i; }
    int getId() const { return id; }
    void setInline(bool b) { inlineRes = b; }
    bool isInline() const { return inlineRes; }

private:
    char* name;
    ResType type;
    bool sfResource;
    bool inlineRes;
    int id;
};

#endif
