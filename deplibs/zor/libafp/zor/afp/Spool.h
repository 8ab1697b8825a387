// zor::afp::Spool: the writer of one AFP output. The AFP output may keep one
// as the run's resource spool in the registry, which then owns it.
#ifndef ZOR_AFP_SPOOL_H
#define ZOR_AFP_SPOOL_H

namespace zor {
namespace afp {

// The resource group a spool gathers its resources in.
class ResourceGroup {
public:
    ResourceGroup() = default;
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;
    // Ends the group; later closes do nothing.
    void close() { closed = true; }
    bool isClosed() const { return closed; }

private:
    bool closed = false;
};

class Spool {
public:
    Spool();
    virtual ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Finishes the spool's output; later calls do nothing.
    virtual void finalize() { finalized = true; }
    bool isFinalized() const { return finalized; }
    // The spool's resource group, or null when it keeps none.
    virtual ResourceGroup* getResourceGroup() { return nullptr; }

private:
    bool finalized = false;
};

} // namespace afp
} // namespace zor

#endif
