// JPEG for image objects: the frame values read from the markers of a
// stream (no decoding: the stream goes into the file as it is, under
// DCTDecode), and the encoding of raw gray and RGB samples into baseline
// JPEG in memory with libjpeg.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "zpdfPrivate.h"

namespace {

// ------------------------------------------------------- header scanning

const char scanModule[] = "zorPDFLib jpegsize";

// One scan over a file or a buffer. A read past the end, or a segment that
// cannot be walked, ends the scan: every later read answers 0 at once.
struct Scanner {
    FILE* file = nullptr;
    const unsigned char* data = nullptr;
    int64_t length = 0;
    int64_t offset = 0;
    bool broken = false;

    int read_1_byte()
    {
        if (broken)
            return 0;
        if (file != nullptr) {
            int c = std::fgetc(file);
            if (c != EOF)
                return c;
        } else if (data != nullptr) {
            if (offset < length)
                return data[offset++];
        } else {
            zpdf_GlobalError(1, scanModule, "No JPEG file/buffer to read");
            broken = true;
            return 0;
        }
        zpdf_GlobalError(1, scanModule, "Premature EOF in JPEG file");
        broken = true;
        return 0;
    }

    unsigned read_2_bytes()
    {
        const unsigned high = static_cast<unsigned>(read_1_byte());
        return (high << 8) | static_cast<unsigned>(read_1_byte());
    }

    // Skips count bytes without reading them one by one.
    void skip(int64_t count)
    {
        if (broken || count <= 0)
            return;
        if (data != nullptr) {
            if (length - offset < count) {
                offset = length;
                zpdf_GlobalError(1, scanModule, "Premature EOF in JPEG file");
                broken = true;
            } else {
                offset += count;
            }
            return;
        }
        if (std::fseek(file, static_cast<long>(count - 1), SEEK_CUR) != 0) {
            zpdf_GlobalError(1, scanModule, "Premature EOF in JPEG file");
            broken = true;
            return;
        }
        read_1_byte(); // a seek past the end succeeds: the read finds it
    }

    // The second byte of the stream; a stream starts with FF D8.
    int first_marker()
    {
        const int c1 = read_1_byte();
        const int c2 = read_1_byte();
        if (c1 != 0xFF || c2 != 0xD8)
            zpdf_GlobalError(1, scanModule, "Not a JPEG file");
        return c2;
    }

    int next_marker()
    {
        int discarded = 0;
        int c = read_1_byte();
        while (c != 0xFF && !broken) {
            ++discarded;
            c = read_1_byte();
        }
        do {
            c = read_1_byte(); // fill bytes FF are passed over
        } while (c == 0xFF && !broken);
        if (discarded != 0 && !broken)
            zpdf_GlobalError(1, scanModule, "Warning: garbage data found in JPEG file");
        return c;
    }

    // A segment length below 2 cannot be walked: the scan stops there.
    void skip_variable()
    {
        const unsigned length = read_2_bytes();
        if (broken)
            return;
        if (length < 2) {
            zpdf_GlobalError(1, scanModule, "Erroneous JPEG marker length");
            broken = true;
            return;
        }
        skip(static_cast<int64_t>(length) - 2);
    }

    void process_SOFn(int marker, _zpdf_image* image)
    {
        const unsigned length = read_2_bytes();
        const int precision = read_1_byte();
        const int lines = static_cast<int>(read_2_bytes());
        const int samples = static_cast<int>(read_2_bytes());
        const int components = read_1_byte();
        if (broken)
            return;
        image->compression = marker;
        image->height = lines;
        image->width = samples;
        image->components = components;
        image->bitsPerComponent = precision;
        if (length != static_cast<unsigned>(components) * 3 + 8)
            zpdf_GlobalError(1, scanModule, "Bogus SOF marker length");
        skip(static_cast<int64_t>(components) * 3);
    }

    int scan_JPEG_header(_zpdf_image* image)
    {
        if (first_marker() != 0xD8)
            return -2;
        for (;;) {
            const int marker = next_marker();
            if (broken)
                return -3;
            switch (marker) {
            case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
            case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
                process_SOFn(marker, image);
                break;
            case 0xDA:
            case 0xD9:
                return marker;
            default:
                skip_variable();
                break;
            }
            if (broken)
                return -3;
        }
    }
};

// ------------------------------------------------------------ DCT encoder

const char* const addonMessages[] = {
    "NULL Cache in %s destination manager",
    "Unable to allocate memory for %s",
    "Input Jpeg file open failed",
    "JPEG write error: %s",
    "Unknown resolution unit specfied in Jpeg",
    "Error occured while reading jpeg input buffer",
    "Reading bytes beyond the bounds",
    "",
    nullptr,
};
const int firstAddon = 1001;

// The error manager with the way back out of libjpeg: after an error (or
// a warning) control never returns into the library.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf back;
};

// The destination collects the stream in one buffer that doubles when
// full, so the whole output is written once and copied never.
struct Destination {
    jpeg_destination_mgr pub;
    unsigned char* output;
    size_t capacity;
};

const size_t firstCapacity = 8192;

// Stores code and parameter text and leaves through the error exit.
void raise(j_common_ptr cinfo, int code, const char* text)
{
    cinfo->err->msg_code = code;
    std::snprintf(cinfo->err->msg_parm.s, JMSG_STR_PARM_MAX, "%s", text);
    cinfo->err->error_exit(cinfo);
}

void zpdf_jpeg_error_exit(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
    cinfo->err->format_message(cinfo, text);
    // The attempt is abandoned and the caller stores the data another way,
    // so the report does not fail the document.
    zpdf_GlobalError(1, ZPDF_MODULE, "LibJPEG Error: %s", text);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->back, 1);
}

void zpdf_jpeg_emit_message(j_common_ptr cinfo, int level)
{
    if (level < 0) {
        zpdf_jpeg_error_exit(cinfo);
        return;
    }
    if (level > cinfo->err->trace_level)
        return;
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    zpdf_Error(static_cast<_zpdf_doc*>(cinfo->client_data), 1, ZPDF_MODULE, "LibJPEG Message: %s", text);
}

jpeg_error_mgr* zpdf_jpeg_error(ErrorManager* manager)
{
    jpeg_std_error(&manager->pub);
    manager->pub.error_exit = zpdf_jpeg_error_exit;
    manager->pub.emit_message = zpdf_jpeg_emit_message;
    manager->pub.trace_level = 0;
    manager->pub.addon_message_table = addonMessages;
    manager->pub.first_addon_message = firstAddon;
    manager->pub.last_addon_message = firstAddon + 7;
    return &manager->pub;
}

void zpdf_jpeg_buff_destmgr_init_destination(j_compress_ptr cinfo)
{
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->output = static_cast<unsigned char*>(std::malloc(firstCapacity));
    if (d->output == nullptr)
        raise(reinterpret_cast<j_common_ptr>(cinfo), 1002, "Cache");
    d->capacity = firstCapacity;
    d->pub.next_output_byte = d->output;
    d->pub.free_in_buffer = d->capacity;
}

boolean zpdf_jpeg_buff_destmgr_empty_output_buffer(j_compress_ptr cinfo)
{
    Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
    // libjpeg calls this with the buffer full, whatever free_in_buffer says.
    const size_t used = d->capacity;
    void* grown = std::realloc(d->output, 2 * d->capacity);
    if (grown == nullptr)
        raise(reinterpret_cast<j_common_ptr>(cinfo), 1002,
              "JPEG buffer(2) while appending data in buffer destination manager");
    d->output = static_cast<unsigned char*>(grown);
    d->capacity *= 2;
    d->pub.next_output_byte = d->output + used;
    d->pub.free_in_buffer = d->capacity - used;
    return TRUE;
}

void zpdf_jpeg_buff_destmgr_term_destination(j_compress_ptr) {}

void zpdf_jpeg_buff_destmgr_setup(j_compress_ptr cinfo, Destination* d)
{
    std::memset(d, 0, sizeof *d);
    d->pub.init_destination = zpdf_jpeg_buff_destmgr_init_destination;
    d->pub.empty_output_buffer = zpdf_jpeg_buff_destmgr_empty_output_buffer;
    d->pub.term_destination = zpdf_jpeg_buff_destmgr_term_destination;
    cinfo->dest = &d->pub;
}

size_t zpdf_jpeg_buff_destmgr_get_output_buffer(const Destination* d)
{
    return d->output != nullptr ? d->capacity - d->pub.free_in_buffer : 0;
}

void zpdf_jpeg_buff_destmgr_finalize(Destination* d)
{
    std::free(d->output);
    d->output = nullptr;
    d->capacity = 0;
}

// The libjpeg part of the encoder; no C++ object lives in this frame, as
// the error exit comes back here with longjmp. 0 or -2.
int encode(_zpdf_doc* doc, int width, int height, int resolution, int components, int quality,
           const unsigned char* data, Destination* dest)
{
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = zpdf_jpeg_error(&errors);
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_compress(&cinfo);
        zpdf_jpeg_buff_destmgr_finalize(dest);
        return -2;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    cinfo.client_data = doc;
    zpdf_jpeg_buff_destmgr_setup(&cinfo, dest);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    const int density = resolution < 0 ? 0 : resolution > 65535 ? 65535 : resolution;
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(density);
    cinfo.Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(data + cinfo.next_scanline * rowBytes);
        if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) {
            char text[80];
            std::snprintf(text, sizeof text, "Unable to compress scanline (%u) data", cinfo.next_scanline);
            raise(reinterpret_cast<j_common_ptr>(&cinfo), 1004, text);
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

} // namespace

extern "C" {

int _zpdf_read_JPEG_header(const char* path, _zpdf_image* image)
{
    if (path == nullptr || image == nullptr)
        return -1;
    Scanner scanner;
    scanner.file = std::fopen(path, "rbe");
    if (scanner.file == nullptr) {
        zpdf_GlobalError(1, "zorPDFLib _zpdf_read_JPEG_header", "Can't open image file: %s", path);
        return -1;
    }
    const int result = scanner.scan_JPEG_header(image);
    std::fclose(scanner.file);
    return result;
}

int _zpdf_read_buffer_JPEG_header(const unsigned char* data, int64_t length, _zpdf_image* image)
{
    if (data == nullptr || length <= 0 || image == nullptr) {
        zpdf_GlobalError(1, "zorPDFLib _zpdf_read_buffer_JPEG_header", "Passed Jpeg buffer is null");
        return -1;
    }
    Scanner scanner;
    scanner.data = data;
    scanner.length = length;
    return scanner.scan_JPEG_header(image);
}

int zpdf_dct_compress(_zpdf_doc* doc, int width, int height, int resolution, int components,
                      int quality, const unsigned char* data, int64_t length,
                      unsigned char** outData, int64_t* outLength)
{
    if (data == nullptr || outData == nullptr || outLength == nullptr || width <= 0 || height <= 0)
        return -1;
    const int inputs = components == 3 ? 3 : 1;
    // The encoder reads every row whole: shorter data are refused.
    if (length < 0 || static_cast<uint64_t>(length) / static_cast<uint64_t>(height) /
                              static_cast<uint64_t>(inputs) < static_cast<uint64_t>(width))
        return -1;
    Destination dest;
    if (encode(doc, width, height, resolution, inputs, quality < 0 ? 0 : quality > 100 ? 100 : quality,
               data, &dest) != 0)
        return -2;
    const size_t size = zpdf_jpeg_buff_destmgr_get_output_buffer(&dest);
    if (size == 0) {
        zpdf_jpeg_buff_destmgr_finalize(&dest);
        return -2;
    }
    // The buffer is handed over, trimmed to the stream.
    void* exact = std::realloc(dest.output, size);
    *outData = static_cast<unsigned char*>(exact != nullptr ? exact : dest.output);
    *outLength = static_cast<int64_t>(size);
    return 0;
}

} // extern "C"
