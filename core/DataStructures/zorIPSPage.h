// zorIPSPage: a page of an input other than AFP (page type 11): line data,
// mixed-mode data, PDF and raster input.
#ifndef ZORIPSPAGE_H
#define ZORIPSPAGE_H

#include "zorCommentList.h"
#include "zorMedia.h"
#include "zorPage.h"

class zorIPSPage : public zorPage, public zorMedia {
public:
    // The input kind.
    enum SubType { SUB_LINEDATA = 2, SUB_PDF = 4, SUB_RASTER = 7, SUB_MIXEDMODE = 12 };

    zorIPSPage(int subType, mediaType type);
    ~zorIPSPage() override;
    zorIPSPage(const zorIPSPage&) = delete;
    zorIPSPage& operator=(const zorIPSPage&) = delete;

    int getType() override { return PAGE_IPS; }
    // Fixes the objects' native positions, then writes the page's frame.
    void write(zorVisitor* visitor) override;
    int getSubType() const { return subType; }

    // Deletes the objects, the script object lists, the included and mapped
    // resources, then the page's own lists.
    virtual void deleteObjects();
    // Binds the includes that are not yet bound, then the texts.
    void bind() override;
    virtual void bindTextObjects();
    // Meta-information tags (the list belongs to the resource pool).
    void addTag(de::tovi::ips::metainfo::Tag* tag);
    // The tags whose targets hold this page's id (as decimal text). Next
    // without a walk starts from the first; once the walk has reached the
    // end it stays null until the next first.
    de::tovi::ips::metainfo::Tag* getFirstTag();
    de::tovi::ips::metainfo::Tag* getNextTag();
    // Deletes the tag the last first or next call gave.
    void removeTag() { zorRemoveTag(tags, tagCursor); }
    // Deletes that tag when it is one of the list's; a walk standing on it
    // steps back.
    void removeTag(de::tovi::ips::metainfo::Tag* tag);
    // Refers to the list (not owned).
    void setMetainfoTagList(zorTagList* list)
    {
        tags = list;
        tagCursor = nullptr;
        tagWalkEnded = false;
    }
    zorTagList* getMetainfoTagList() const { return tags; }

    // Gives every object its native offset (see zorGraphicObject::fixAbsPosition).
    void fixAbsolutePosition();

protected:
    // A copy that shares other's lists (see zorMedia::setCopyPage).
    zorIPSPage(const zorIPSPage& other, bool shareLists);

private:
    de::tovi::ips::metainfo::Tag* findTag(zorTagNode* from);

    int subType;
    zorTagList* tags;
    zorTagNode* tagCursor;
    bool tagWalkEnded;
};

#endif
