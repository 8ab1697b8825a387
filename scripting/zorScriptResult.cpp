/*
 * Throws a heap-allocated exception for a negative rc, to be caught by pointer; zero and positive
 * answers pass through.
 */
#include "zorScriptResult.h"

#include "zorException.h"

int zorCheckScriptResult(int rc, const char* message)
{
    if (rc < 0)
        throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR, true,
                               rc, message);
    return rc;
}
