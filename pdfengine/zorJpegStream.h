// zorJpegStream: a DCTDecode filter over the stream below it that decodes
// with an error manager of its own. Nothing the decoder says is printed:
// damage it meets is noted for the page being drawn on this thread, which
// names it with its warning, and the data are delivered as far as they
// decode (rows of 1, 3 or 4 bytes a pel, top row first, as the engine's
// own filter delivers them).
#ifndef ZORJPEGSTREAM_H
#define ZORJPEGSTREAM_H

#include <memory>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>

#include "zorPDFStreamInfo.h"

class zorJpegStream : public zorFilterStream {
public:
    // colorTransform: the filter's ColorTransform (-1 when not given), which
    // data without Adobe's marker follow; width and height: the picture's
    // as its dictionary gives them (0 when it does not), which bound what
    // the data may cost. below stays its owner's.
    zorJpegStream(Stream* below, int colorTransform, int width = 0, int height = 0);
    ~zorJpegStream() override;
    zorJpegStream(const zorJpegStream&) = delete;
    zorJpegStream& operator=(const zorJpegStream&) = delete;

    // The decoder in place of the engine's for str, when str's only filter
    // is DCTDecode over data read from the file, from memory or from a
    // content stream (an inline picture's); null otherwise. str stays the
    // caller's and must outlive the decoder.
    static std::unique_ptr<Stream> replacing(Stream* str);

    StreamKind getKind() const override { return strDCT; }
    void reset() override;
    void close() override;
    int getChar() override;
    int lookChar() override;
    GooString* getPSFilter(int psLevel, const char* indent) override;
    bool isBinary(bool last = true) const override;

    struct Decoder;

private:
    // The next row into the buffer; false at the end of the data or where
    // they cannot be decoded further.
    bool nextRow();
    void finish();

    int colorTransform;
    int pictureWidth;
    int pictureHeight;
    std::unique_ptr<Decoder> decoder;
    std::vector<unsigned char> row;
    size_t at = 0;
};

#endif
