// The service process: start-up, the accept loop, the frame of one request
// and the stop.
#ifndef SVR_SERVER_H
#define SVR_SERVER_H

#include <sys/timeb.h>

namespace cgicc {
class FCgiIO;
} // namespace cgicc

class svrForm;
class Config;
extern Config srvConf;

int vmrserverMain(int argc, char** argv);
int initialize(const char* programPath);
int processRequest();
int executeRequest(int requestNumber, const timeb& startTime, cgicc::FCgiIO& io, svrForm& form);
// The front door of an asynchronous transform: re-posts the request to the
// service itself and answers at once with the job's status address.
int forwardRequest(int requestNumber, const timeb& startTime, cgicc::FCgiIO& io, svrForm& form);
int finalize();
int dumpFCGIRequest(cgicc::FCgiIO& io, svrForm& form);

#endif
