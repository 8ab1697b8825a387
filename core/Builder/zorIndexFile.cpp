#include "zorIndexFile.h"

zorIndexFile::zorIndexFile()
{
}

zorIndexFile::~zorIndexFile()
{
}
