#include "zorPageTextList.h"

zorPageTextList::zorPageTextList()
{
}

zorPageTextList::~zorPageTextList()
{
}
