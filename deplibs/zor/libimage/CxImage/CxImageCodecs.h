// The format readers and writers of the imaging kit. Each works on the
// image given, reads from or writes to the file's position, and throws a
// text (const char*) for data it refuses; CxImage::Decode and Encode turn
// the text into the image's last error.
#ifndef CXIMAGECODECS_H
#define CXIMAGECODECS_H

class CxFile;
class CxImage;

class CxImageCodecs {
public:
    static void decodeBMP(CxImage& image, CxFile* file);
    static void decodeGIF(CxImage& image, CxFile* file);
    static void decodeJPG(CxImage& image, CxFile* file);
    static void decodePNG(CxImage& image, CxFile* file);
    static void decodePCX(CxImage& image, CxFile* file);
    static void decodeDIB(CxImage& image, CxFile* file);
    static bool readDIBHeader(CxImage& image, CxFile* file, void* header);

    static void encodeBMP(CxImage& image, CxFile* file);
    static void encodeGIF(CxImage& image, CxFile* file);
    static void encodePNG(CxImage& image, CxFile* file);
    static void encodePCX(CxImage& image, CxFile* file);
    static void encodeDIB(CxImage& image, CxFile* file);

    // Fails with "Can't allocate memory" when the image cannot be made.
    static void create(CxImage& image, long width, long height, long bitCount, unsigned int type);
    // "Cancelled" when the image's escape value is set.
    static void checkEscape(const CxImage& image);
};

#endif
