#include "velmoraCheckout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zorUtils.h"

static vmrDocumentReader vmrDocumentReaderHandler = nullptr;

extern "C" vmrDocumentReader velmora_setDocumentReader(vmrDocumentReader reader)
{
    vmrDocumentReader previous = vmrDocumentReaderHandler;
    vmrDocumentReaderHandler = reader;
    return previous;
}

vmrDocument* invokeDocumentReaderCallback(char* id)
{
    if (vmrDocumentReaderHandler == nullptr)
        velmora_setDocumentReader(_vmr_defaultDocumentReaderMem);
    return vmrDocumentReaderHandler(id);
}

vmrDocument* _vmr_defaultDocumentReaderMem(char* path)
{
    if (path == nullptr)
        return nullptr;
    errno = 0;
    long size = (long)zorUtils::getFileSize(path);
    if (size <= 0)
    {
        fprintf(pSTDERR, "Error! Invalid file size for document %s (rc=%d, msg=%s)\n", path, errno,
                strerror(errno));
        return nullptr;
    }
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
    {
        fprintf(pSTDERR, "Error! Unable to open the document %s (rc=%d, msg=%s)\n", path, errno,
                strerror(errno));
        return nullptr;
    }
    vmrDocument* document = (vmrDocument*)calloc(1, sizeof(vmrDocument));
    if (document == nullptr)
    {
        fclose(file);
        fprintf(pSTDERR, "Error! Unable to allocate memory for document %s object while reading (rc=%d, msg=%s)\n",
                path, errno, strerror(errno));
        return nullptr;
    }
    unsigned char* buffer = (unsigned char*)malloc((size_t)size);
    if (buffer == nullptr)
    {
        fclose(file);
        free(document);
        fprintf(pSTDERR, "Error! Unable to allocate memory for document %s buffer while reading (rc=%d, msg=%s)\n",
                path, errno, strerror(errno));
        return nullptr;
    }
    size_t got = fread(buffer, 1, (size_t)size, file);
    int err = errno;
    fclose(file);
    if (got < (size_t)size)
    {
        free(buffer);
        free(document);
        fprintf(pSTDERR, "Error! Unable to read document %s data (rc=%d, msg=%s)\n", path, err, strerror(err));
        return nullptr;
    }
    document->buffer = buffer;
    document->length = size;
    return document;
}
