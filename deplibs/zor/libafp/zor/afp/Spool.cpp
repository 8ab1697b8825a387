#include "Spool.h"

namespace zor {
namespace afp {

Spool::Spool()
{
}

Spool::~Spool()
{
}

} // namespace afp
} // namespace zor
