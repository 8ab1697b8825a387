// vmrserver: the FastCGI responder that the web server's process manager
// starts with its listening socket on descriptor 0.
#include "server.h"

int main(int argc, char** argv) { return vmrserverMain(argc, argv); }
