// What equal pictures are merged by in the outputs that write a picture
// once and place it many times (page segments of AFP output).
#ifndef ZORIMAGECONTENTKEY_H
#define ZORIMAGECONTENTKEY_H

#include <string>

class zorImageObject;

// 64 upper-case hexadecimal digits of the SHA-256 digest of the image's
// data as read (the compressed data when there is some, else the input
// data, as the MD5 id takes them) and of its colour table: the same pels
// under another palette are another picture. Empty for an image without
// data. The MD5 id names files; merging by it alone would print a made
// collision as the first picture.
std::string zorImageContentKey(const zorImageObject* image);

#endif
