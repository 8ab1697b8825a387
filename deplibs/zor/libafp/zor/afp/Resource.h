// zor::afp::Resource: the base of the resource objects of the AFP writer
// library (code pages, character sets) that other libraries build and the
// AFP output writes into its resource group. Whoever holds one deletes it
// through the virtual destructor.
#ifndef ZOR_AFP_RESOURCE_H
#define ZOR_AFP_RESOURCE_H

#include <string>

namespace zor {
namespace afp {

class Resource {
public:
    // A null name is kept as the empty name.
    explicit Resource(const char* name);
    virtual ~Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Begins the resource (its Begin field); the writer context lives from
    // here to finalization.
    virtual void initialize();
    bool isInitialized() const { return initialized; }
    const std::string& getName() const { return name; }

private:
    std::string name;
    bool initialized;
};

} // namespace afp
} // namespace zor

#endif
