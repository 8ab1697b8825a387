// Writes the supported-conversion list and the makefile fragment in the
// current folder; the result is the first failing step's.
#include "zorSupportedConversion.h"

int main()
{
    processAndFillKernelConf();
    int rc = writeSupportedConversion();
    if (rc < 0)
        return rc;
    rc = writeMakefileAM();
    if (rc < 0)
        return rc;
    return 0;
}
