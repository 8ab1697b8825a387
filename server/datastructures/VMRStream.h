// The web service's own stream: the library's abstract stream with a kept
// name. The URL input stream derives from it; the library reads these
// streams as caller-supplied input and names its run after getName.
#ifndef SVR_VMRSTREAM_H
#define SVR_VMRSTREAM_H

#include "zorStream.h"

class VMRStream : public zorStream {
public:
    VMRStream() : vmrName(nullptr) {}
    ~VMRStream() override;

    char* getName() override { return vmrName; }
    // Frees the kept name; null leaves none, otherwise keeps a copy.
    void setName(char* name) override;

private:
    char* vmrName;
};

#endif
