// zor::afp::Spool: the writer of one AFP output. The AFP output may keep one
// as the run's resource spool in the registry, which then owns it.
#ifndef ZOR_AFP_SPOOL_H
#define ZOR_AFP_SPOOL_H

namespace zor {
namespace afp {

class Spool {
public:
    Spool();
    virtual ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;
};

} // namespace afp
} // namespace zor

#endif
