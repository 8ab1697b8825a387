#include "zorJpegStream.h"

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "zorXPDFEngine.h"

namespace {
// Bytes asked of the stream below at once; an inline picture's data are
// asked for a byte at a time, so that nothing after them is taken from
// their content stream.
const size_t CHUNK = 4096;

void noteComplaint(j_common_ptr info)
{
    zorUndecodableData* undecodable = zorUndecodableData::current();
    if (undecodable == nullptr || !undecodable->reason(zorUndecodableData::PICTURE).empty())
        return;
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    undecodable->note(zorUndecodableData::PICTURE, std::string("DCTDecode: ") + text);
}
} // namespace

struct zorJpegStream::Decoder {
    jpeg_decompress_struct info;
    struct Errors {
        jpeg_error_mgr pub;
        std::jmp_buf fail;
    } errors;
    struct Source {
        jpeg_source_mgr pub;
        Stream* below;
        size_t chunk;
        // The data ended before their end marker.
        bool dry = false;
        JOCTET bytes[CHUNK];
    } source;
    bool created = false;
    bool ended = false;

    static void failed(j_common_ptr info)
    {
        noteComplaint(info);
        std::longjmp(reinterpret_cast<Errors*>(info->err)->fail, 1);
    }
    // Warnings of damaged data are noted; traces and the rest are not.
    static void warned(j_common_ptr info, int level)
    {
        if (level >= 0)
            return;
        if (zorUndecodableData::isJpegDamage(info->err->msg_code))
            noteComplaint(info);
        ++info->err->num_warnings;
    }
    static void silent(j_common_ptr) {}

    static void start(j_decompress_ptr) {}
    static boolean fill(j_decompress_ptr info)
    {
        auto* source = reinterpret_cast<Source*>(info->src);
        size_t got = 0;
        if (source->chunk == 1) {
            const int c = source->below->getChar();
            if (c != EOF)
                source->bytes[got++] = static_cast<JOCTET>(c);
        } else {
            const int n = source->below->doGetChars(static_cast<int>(source->chunk), source->bytes);
            got = n > 0 ? static_cast<size_t>(n) : 0;
        }
        if (got == 0) {
            // The data end before their end marker: the decoder is given
            // one, as it asks, and no row it finishes from nothing is
            // delivered.
            WARNMS(info, JWRN_JPEG_EOF);
            source->dry = true;
            source->bytes[0] = 0xFF;
            source->bytes[1] = JPEG_EOI;
            got = 2;
        }
        source->pub.next_input_byte = source->bytes;
        source->pub.bytes_in_buffer = got;
        return TRUE;
    }
    static void skip(j_decompress_ptr info, long count)
    {
        auto* source = reinterpret_cast<Source*>(info->src);
        while (count > 0) {
            while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
                count -= static_cast<long>(source->pub.bytes_in_buffer);
                fill(info);
            }
            source->pub.next_input_byte += count;
            source->pub.bytes_in_buffer -= static_cast<size_t>(count);
            count = 0;
        }
    }
    static void term(j_decompress_ptr) {}
};

zorJpegStream::zorJpegStream(Stream* below, int colorTransform, int width, int height)
    : zorFilterStream(below, false), colorTransform(colorTransform), pictureWidth(width), pictureHeight(height)
{
}

zorJpegStream::~zorJpegStream() { finish(); }

std::unique_ptr<Stream> zorJpegStream::replacing(Stream* str)
{
    Stream* below = xpdf_getDecodableData(str);
    if (below == nullptr || str->getKind() != strDCT || xpdf_getFirstFilterName(str) != "DCTDecode")
        return nullptr;
    const zorFilterParams params = zorFilterParams::ofStream(str);
    // The picture's size, as its dictionary gives it (an inline picture's
    // in short).
    int size[2] = {0, 0};
    if (Dict* dict = str->getDict()) {
        const char* keys[2][2] = {{"Width", "W"}, {"Height", "H"}};
        for (int i = 0; i < 2; ++i) {
            Object value = dict->lookup(keys[i][0]);
            if (!value.isInt())
                value = dict->lookup(keys[i][1]);
            size[i] = value.isInt() && value.getInt() > 0 ? value.getInt() : 0;
        }
    }
    auto* own = new zorJpegStream(below, params.isDecodeParmFound(dpColorTransform) ? params.colorTransform : -1,
                                  size[0], size[1]);
    own->setFilterParams(params);
    return std::unique_ptr<Stream>(own);
}

void zorJpegStream::finish()
{
    if (decoder && decoder->created)
        jpeg_destroy_decompress(&decoder->info);
    decoder.reset();
    row.clear();
    at = 0;
}

void zorJpegStream::reset()
{
    finish();
    str->reset();
    decoder.reset(new Decoder());
    Decoder* d = decoder.get();
    d->info.err = jpeg_std_error(&d->errors.pub);
    d->errors.pub.error_exit = Decoder::failed;
    d->errors.pub.emit_message = Decoder::warned;
    d->errors.pub.output_message = Decoder::silent;
    d->source.below = str;
    d->source.chunk = xpdf_getActualKind(str) == STREAM_CLASS_EMBEDDED ? 1 : CHUNK;
    d->source.pub.init_source = Decoder::start;
    d->source.pub.fill_input_buffer = Decoder::fill;
    d->source.pub.skip_input_data = Decoder::skip;
    d->source.pub.resync_to_restart = jpeg_resync_to_restart;
    d->source.pub.term_source = Decoder::term;
    d->source.pub.next_input_byte = nullptr;
    d->source.pub.bytes_in_buffer = 0;
    // Nothing here owns memory but the decoder's own pool, which the jump
    // back leaves to jpeg_destroy_decompress.
    if (setjmp(d->errors.fail) != 0) {
        d->ended = true;
        return;
    }
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->info.src = &d->source.pub;
    jpeg_read_header(&d->info, TRUE);
    const std::string beyond = zorUndecodableData::jpegBeyondPicture(&d->info, pictureWidth, pictureHeight);
    if (!beyond.empty()) {
        zorUndecodableData* undecodable = zorUndecodableData::current();
        if (undecodable != nullptr && undecodable->reason(zorUndecodableData::PICTURE).empty())
            undecodable->note(zorUndecodableData::PICTURE, "DCTDecode: " + beyond);
        d->ended = true;
        return;
    }
    // Data without Adobe's marker follow the filter's ColorTransform.
    if (colorTransform >= 0 && !d->info.saw_Adobe_marker) {
        if (d->info.num_components == 3)
            d->info.jpeg_color_space = colorTransform != 0 ? JCS_YCbCr : JCS_RGB;
        else if (d->info.num_components == 4)
            d->info.jpeg_color_space = colorTransform != 0 ? JCS_YCCK : JCS_CMYK;
    }
    switch (d->info.num_components) {
    case 1:
        d->info.out_color_space = JCS_GRAYSCALE;
        break;
    case 3:
        d->info.out_color_space = JCS_RGB;
        break;
    case 4:
        d->info.out_color_space = JCS_CMYK;
        break;
    default:
        break;
    }
    jpeg_start_decompress(&d->info);
    // A picture of several scans is read whole here: data that end among
    // them give no row.
    if (d->source.dry) {
        d->ended = true;
        return;
    }
    row.resize(static_cast<size_t>(d->info.output_width) * static_cast<size_t>(d->info.output_components));
    at = row.size();
}

bool zorJpegStream::nextRow()
{
    Decoder* d = decoder.get();
    if (d == nullptr || d->ended || row.empty() || d->info.output_scanline >= d->info.output_height) {
        if (d != nullptr)
            d->ended = true;
        return false;
    }
    if (setjmp(d->errors.fail) != 0) {
        d->ended = true;
        return false;
    }
    JSAMPROW rows[1] = {row.data()};
    // A row whose data ran out is not delivered, nor any after it: the
    // reader takes what is missing as it takes data that end, as pdftoppm
    // does.
    if (jpeg_read_scanlines(&d->info, rows, 1) != 1 || d->source.dry) {
        d->ended = true;
        return false;
    }
    at = 0;
    return true;
}

void zorJpegStream::close()
{
    finish();
    str->close();
}

int zorJpegStream::getChar()
{
    if (at >= row.size() && !nextRow())
        return EOF;
    return row[at++];
}

int zorJpegStream::lookChar()
{
    if (at >= row.size() && !nextRow())
        return EOF;
    return row[at];
}

GooString* zorJpegStream::getPSFilter(int psLevel, const char* indent)
{
    if (psLevel < 2)
        return nullptr;
    GooString* text = str->getPSFilter(psLevel, indent);
    if (text != nullptr) {
        text->append(indent);
        text->append("<< >> /DCTDecode filter\n");
    }
    return text;
}

bool zorJpegStream::isBinary(bool) const { return str->isBinary(true); }
