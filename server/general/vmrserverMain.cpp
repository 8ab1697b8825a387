// vmrserver: the FastCGI responder that the web server's process manager
// starts with its listening socket on descriptor 0. Each process converts
// one request after another, so it keeps page memory between pages as the
// velmora command does.
#include "server.h"
#include "velmoraPageMemory.h"

int main(int argc, char** argv)
{
    vmrKeepPageMemory();
    return vmrserverMain(argc, argv);
}
