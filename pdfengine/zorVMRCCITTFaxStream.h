// VMRCCITTFaxStream: a CCITTFaxDecode filter of the PDF engine that reads
// the whole encoded image, decodes it with the engine's decoder and, when
// that one reports damage, again through the image library, then delivers
// the decoded rows (ceil(width / 8) bytes each, top row first) with the PDF
// convention: with BlackIs1 false a 0 bit is black.
#ifndef ZORVMRCCITTFAXSTREAM_H
#define ZORVMRCCITTFAXSTREAM_H

#include <poppler/Error.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>

#include "zorPDFStreamInfo.h"

class zorImgProcessor;

class VMRCCITTFaxStream : public zorFilterStream {
public:
    // The kind this stream reports.
    enum : int { KIND = 11 };

    // ownsStream false leaves str to its owner. Width and Height (or W and
    // H) come from str's dictionary; a missing one is reported and the
    // stream delivers nothing.
    VMRCCITTFaxStream(Stream* str, int K, bool endOfLine, bool byteAlign, int columns, int rows, bool endOfBlock,
                      bool blackIs1, bool ownsStream = true);
    ~VMRCCITTFaxStream() override;
    VMRCCITTFaxStream(const VMRCCITTFaxStream&) = delete;
    VMRCCITTFaxStream& operator=(const VMRCCITTFaxStream&) = delete;

    // The engine knows no kind of ours: it is told apart by its class.
    StreamKind getKind() const override { return strCCITTFax; }
    void reset() override;
    int getChar() override;
    int lookChar() override;
    GooString* getPSFilter(int psLevel, const char* indent) override;
    bool isBinary(bool last = true) const override;

    // The decoding steps: 0 or a length on success, a negative code on
    // failure.
    int decodeImage();
    long readImageBuffer();
    // Inline image data (str embedded in a content stream) up to the E I
    // that ends them, into a new buffer (*data); its length or a negative
    // code.
    long getInlineImageBuffer(unsigned char** data);
    int decodeUsingXPDF();
    int decodeUsingZIL();
    // True when the bytes delivered came from the engine's decoder.
    bool isDecodedByXPDF() const { return decodedByXPDF; }
    bool isFailed() const { return failed; }

private:
    void callError(int code, const char* message);
    // callError with both decoders' codes and messages (where first when
    // given; the image library's message cut to width characters).
    void callZILError(int code, const char* where, int zilCode, const char* zilMessage, int width);
    zorImgProcessor* getImgProcessorInstance();
    void cleanup();
    static void xpdf_CCITTFaxDecodeError(void* data, ErrorCategory category, int position, char* message);

    int k;
    bool endOfLine, byteAlign, endOfBlock, blackIs1;
    int columns, rows;
    int width = 0, height = 0;
    unsigned char* decoded = nullptr;
    long decodedLength = 0;
    unsigned char* encoded = nullptr;
    long encodedLength = 0;
    bool failed = false;
    long position = 0;
    bool decodedByXPDF = true;

    // One decode at a time in the process (the engine runs on one thread).
    static bool bCCITTFaxDecodeError;
    static int iCCITTFaxDecodeErrorCode;
    static char sCCITTFaxDecodeErrMsg[1024];
};

#endif
