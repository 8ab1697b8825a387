// zorTiffParser: the TIFF page reader. It reads the directory structure of
// a TIFF file and describes each image directory as one zorTiffPage of a
// single document of type 3, without reading pixels: the PDF output writes
// such a document straight from the file.
#ifndef ZORTIFFPARSER_H
#define ZORTIFFPARSER_H

#include <cstdarg>

#include "zorDocumentParser.h"

class zorDocument;
class zorException;
struct tiff;

class zorTiffParser : public zorDocumentParser {
public:
    zorTiffParser();
    ~zorTiffParser() override;

    // Reads the input into one document (null without one). A page limit
    // ends it early with status 16; any other failure becomes E030 naming
    // the file, also for a file the TIFF library cannot open (after the
    // E087 its error handler showed).
    zorDocument* parseFirst(zorVelmora* kernel) override;
    // One document per input.
    zorDocument* parseNext(zorVelmora* kernel) override;
    void* open() override;
    int getType() override;
    void clear() {}

    // Forgets the document of the last input; E032 for an input that is not
    // a TIFF file.
    void initialize();
    zorDocument* parseOneDoc();

    // The first TIFF library error since the processing of the input began
    // (owned). Setting deletes the stored one; null empties it.
    void setCurrentException(zorException* e);
    zorException* getCurrentException() const { return currentException; }

    // Handlers of the TIFF library's messages on the reader's handles (user
    // is the reader): warnings go to the console and the log, the first
    // error becomes the stored E087.
    static int zorTiffParserWarningHandler(tiff*, void* user, const char* module, const char* format,
                                           va_list args);
    static int zorTiffParserErrorHandler(tiff*, void* user, const char* module, const char* format,
                                         va_list args);

private:
    zorDocument* currentDocument; // handed to the caller
    zorException* currentException;
    bool errorReported;
};

#endif
