// The HTML converter layer that the HTML module drives. This first shape
// reports the converter's version; the conversions come with the HTML
// transforms.
#ifndef H2XCONVERTER_H
#define H2XCONVERTER_H

// The version of the wkhtmltox converter that the layer drives.
const char* wkhtmltopdf_version();

#endif
