#include "ResFont.h"

namespace zor {

ResFont::ResFont()
{
}

ResFont::~ResFont()
{
}

} // namespace zor
