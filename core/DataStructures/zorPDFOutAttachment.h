// Attachments of PDF output: one file to attach with its description,
// relationship and MIME type, and the ordered list of them that the
// [PDFOutput] settings build from their Attachments text.
#ifndef ZORPDFOUTATTACHMENT_H
#define ZORPDFOUTATTACHMENT_H

struct _conf_pdfout_attachment {
    char* filename = nullptr;        // required
    char* description = nullptr;
    char* relationship = nullptr;
    char* mimeType = nullptr;
    _conf_pdfout_attachment* next = nullptr;

    _conf_pdfout_attachment() = default;
    _conf_pdfout_attachment(const _conf_pdfout_attachment&) = delete;
    _conf_pdfout_attachment& operator=(const _conf_pdfout_attachment&) = delete;
    ~_conf_pdfout_attachment();

    // Replaces the file name with a copy (null clears it).
    void setFilename(const char* name);
};

struct _conf_pdfout_attachment_list {
    int count = 0;
    _conf_pdfout_attachment* first = nullptr;
    _conf_pdfout_attachment* last = nullptr;

    _conf_pdfout_attachment_list() = default;
    _conf_pdfout_attachment_list(const _conf_pdfout_attachment_list&) = delete;
    _conf_pdfout_attachment_list& operator=(const _conf_pdfout_attachment_list&) = delete;
    ~_conf_pdfout_attachment_list();

    // Appends an attachment with copies of the texts, each without one pair
    // of enclosing double quotes; -1 for a null file name, else 0.
    int addAttachment(const char* fileName, const char* description, const char* relationship,
                      const char* mimeType);
};

#endif
