// zor::afp::Page: one AFP page, written as BPG, its active environment
// group (fonts, overlays, PGD and, for a page with text or rules, PTD), the
// objects in the order they were added, EPG.
//
// Text, rules and text comments go into the current presentation text
// object; an image, an include or a graphics object ends it, so that later
// text lands behind that object. At MO:DCA IS/2 Tag Logical Elements,
// Include Page Segments and Include Objects are refused with a warning.
#ifndef ZOR_AFP_PAGE_H
#define ZOR_AFP_PAGE_H

// The page group's add takes the generic page: its header comes first.
#include "Document.h"
#include "GenericSpool.h"

namespace zor {
namespace afp {

class ActiveEnvironmentGroup;
class PresentationText;
class StructuredField;
class NoOperation;
class TagLogicalElement;
class IncludeObject;
class SFIList;

class Page : public zor::Page {
public:
    // Both descriptors in one unit base and resolution, the page's extents.
    Page(const char* name, unsigned char unitBase, unsigned short units, unsigned short xExtent,
         unsigned short yExtent);
    Page(const char* name, unsigned char pgdXBase, unsigned char pgdYBase, unsigned short pgdXUnits,
         unsigned short pgdYUnits, unsigned short pgdXExtent, unsigned short pgdYExtent, unsigned char ptdXBase,
         unsigned char ptdYBase, unsigned short ptdXUnits, unsigned short ptdYUnits, unsigned short ptdXExtent,
         unsigned short ptdYExtent);
    ~Page() override = default;

    ActiveEnvironmentGroup* getActiveEnvironmentGroup() const { return environmentGroup; }
    PresentationText* getPresentationText() const { return presentationText; }
    void setActiveEnvironmentGroup(ActiveEnvironmentGroup* group);
    void setPresentationText(PresentationText* text);
    // Makes sure the page has a current presentation text object.
    void createPresentationText();

    int initialize() override;
    int finalize() override;

    // Text and rules are taken into the presentation text in any state; a
    // strict compliance check may raise a zor::Error* (E002), and then
    // nothing of the text or rule is added.
    void addText(zor::Text* text) override;
    void addLine(zor::Line* line) override;
    void addImage(zor::Image* image) override;
    void addPTXNoOperation(NoOperation* field);
    // Refused with a warning once the page is finalised.
    void addNoOperation(NoOperation* field);
    void addTaglogicalElement(TagLogicalElement* element);
    // The page takes the include over in every case: a refused one is
    // deleted.
    void includeObject(IncludeObject* include);
    // A graphics object, or any object that writes itself on the page
    // between other objects (image, bar code, container): it ends the
    // current presentation text.
    void addGraphicObject(Writable* graphics);
    // Position 2 appends, any other value puts the field first.
    void addStructuredField(StructuredField* field, unsigned char position);
    void addSFIList(Writable* list);

    // Written once: BPG, the content, EPG; a second write answers 0.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    void init(const char* name, unsigned char pgdXBase, unsigned char pgdYBase, unsigned short pgdXUnits,
              unsigned short pgdYUnits, unsigned short pgdXExtent, unsigned short pgdYExtent, unsigned char ptdXBase,
              unsigned char ptdYBase, unsigned short ptdXUnits, unsigned short ptdYUnits, unsigned short ptdXExtent,
              unsigned short ptdYExtent);
    // A suppressed entry: the object lives as long as the page, its bytes
    // went into the presentation text.
    void keep(Writable* object);
    // The refusal of a finalised page; true when refused.
    bool refusesFinalized(const char* warning);

    ActiveEnvironmentGroup* environmentGroup = nullptr;
    PresentationText* presentationText = nullptr;
    bool presentationTextCreated = false;
};

} // namespace afp
} // namespace zor

#endif
