// The velmora command: the library's command-line entry with the INI file
// beside the program. The exit status is 0 on success and the error number
// of a failed run (at most 255) otherwise.

#include "velmora.h"
#include "velmoraPageMemory.h"

int main(int argc, char** argv)
{
    vmrKeepPageMemory();
    int rc = _velmora_m(argc, argv);
    if (rc >= 0)
        return 0;
    return rc < -255 ? 255 : -rc;
}
