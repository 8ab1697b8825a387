// zor::afp::ResPageDefinition: a page definition of the AFP writer library:
// its data maps (by name) and its conditional processing controls (by id).
// This is the part that the resource layer reads.
#ifndef ZOR_AFP_RESPAGEDEFINITION_H
#define ZOR_AFP_RESPAGEDEFINITION_H

#include <memory>
#include <string>
#include <vector>

namespace zor {
namespace afp {

class DataMap {
public:
    explicit DataMap(const char* name);
    virtual ~DataMap();
    const char* getName() const { return name.c_str(); }

private:
    std::string name;
};

class ConditionalProcessingControl {
public:
    explicit ConditionalProcessingControl(unsigned short id);
    virtual ~ConditionalProcessingControl();
    unsigned short getId() const { return id; }
    // Back to the state before any record was tested.
    void reset() { triggered = false; }
    void setTriggered(bool b) { triggered = b; }
    bool isTriggered() const { return triggered; }

private:
    unsigned short id;
    bool triggered;
};

class ResPageDefinition {
public:
    ResPageDefinition();
    virtual ~ResPageDefinition();
    ResPageDefinition(const ResPageDefinition&) = delete;
    ResPageDefinition& operator=(const ResPageDefinition&) = delete;

    // The definition owns what it is given (null ignored).
    void addDataMap(DataMap* map);
    void addConditionalProcessingControl(ConditionalProcessingControl* control);
    // The data map of the name, case ignored; null for none or null.
    DataMap* getDataMap(const char* name);
    // The first control with the id, or null.
    ConditionalProcessingControl* getConditionalProcessingControl(unsigned short id);
    // Walk the data maps with the definition's cursor; getNextDataMap starts
    // from the first when no walk is under way, null at the end.
    DataMap* getFirstDataMap();
    DataMap* getNextDataMap();
    void resetCCP();

private:
    std::vector<std::unique_ptr<DataMap>> dataMaps;
    std::vector<std::unique_ptr<ConditionalProcessingControl>> controls;
    size_t cursor; // index of the next data map; 0 also when no walk runs
    bool walking;
};

} // namespace afp
} // namespace zor

#endif
