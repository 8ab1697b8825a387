#include "Resource.h"

namespace zor {
namespace afp {

Resource::Resource(const char* name) : name(name ? name : ""), initialized(false)
{
}

Resource::~Resource()
{
}

void Resource::initialize()
{
    initialized = true;
}

} // namespace afp
} // namespace zor
