// zorImgLogStream: the image library's logger writing into the run's log.
// The kernel hands one to the image library when the log's mask has any of
// the INFO, WARN or DEBUG bits.
#ifndef ZORIMGLOGSTREAM_H
#define ZORIMGLOGSTREAM_H

#include "zorImgLogger.h"

class zorImgLogStream final : public zorImgLogger {
public:
    // The level follows the registry log's mask: INFO gives 1, else WARN 2,
    // else DEBUG 3, else 0 (the first bit found in this order wins).
    zorImgLogStream();
    explicit zorImgLogStream(ZORIMG_LOGLEVEL level);
    ~zorImgLogStream();

    // The message, formatted and ended with "\n" by the base, goes into the
    // registry's log as it is (never used as a format), without the line
    // start and indentation of a log message line.
    void writeMsg(char* message) override;
};

#endif
