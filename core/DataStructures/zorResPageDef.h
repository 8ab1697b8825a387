// zorResPageDef: the active page definition of line-data and mixed-mode
// input as a resource. It keeps its type 0 and adds no row to the resource
// listing; its data maps and conditional processing controls come from the
// page definition it owns.
#ifndef ZORRESPAGEDEF_H
#define ZORRESPAGEDEF_H

#include "zorRes.h"

namespace zor {
namespace afp {
class ResPageDefinition;
class DataMap;
class ConditionalProcessingControl;
}
}

class zorResPageDef : public zorRes {
public:
    zorResPageDef();
    ~zorResPageDef() override;

    // No listing row: null.
    char* toString() override { return nullptr; }
    void write(zorVisitor*, _zorFloatPoint) override {}
    void fixAbsPosition() override {}
    void writeObjectReference(zorVisitor*) override {}

    // Deletes the definition held before and takes the new one over.
    void setResPageDefinition(zor::afp::ResPageDefinition* definition);
    zor::afp::ResPageDefinition* getResPageDefinition() const { return definition; }
    // Pass to the definition; null without one.
    zor::afp::DataMap* getDataMap(const char* name);
    zor::afp::ConditionalProcessingControl* getConditionalProcessingControl(unsigned short id);
    zor::afp::DataMap* getFirstDataMap();
    zor::afp::DataMap* getNextDataMap();
    // Resets the definition's conditional processing controls.
    void reset();

private:
    zor::afp::ResPageDefinition* definition;
};

#endif
