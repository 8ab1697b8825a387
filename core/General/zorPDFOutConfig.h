// zorPDFOutConfig: the settings of the INI section [PDFOutput]: signing with a
// PKCS#12 certificate, files to attach, the page mode and a fixed PDF version.
// The option model owns one (zorIni::getPDFOutConfig); the same key names work
// in [Settings], attribute lists, scripts and on the command line.
#ifndef ZORPDFOUTCONFIG_H
#define ZORPDFOUTCONFIG_H

struct _conf_pdfout_attachment_list;

class zorPDFOutConfig {
public:
    zorPDFOutConfig();
    ~zorPDFOutConfig();
    zorPDFOutConfig(const zorPDFOutConfig&) = delete;
    zorPDFOutConfig& operator=(const zorPDFOutConfig&) = delete;

    // Sign and quiet off, no texts, no list, versions -1.
    void initialize();

    bool isSign() const { return sign; }
    void setSign(const char* value);   // on exactly for "on" (any case)
    // The certificate password in the encrypted form (never the plain text).
    char* getSignEncryptedPassword() const { return signEncryptedPassword; }
    void setSignEncryptedPassword(const char* value);
    char* getSignCerficateFile() const { return signCertificateFile; }
    void setSignCerficateFile(const char* value);
    char* getSignName() const { return signName; }
    void setSignName(const char* value);
    char* getSignReason() const { return signReason; }
    void setSignReason(const char* value);
    char* getSignLocation() const { return signLocation; }
    void setSignLocation(const char* value);
    // The plain password, kept in memory only, once PDF output decrypted it.
    char* getSignDecryptedPassword() const { return signDecryptedPassword; }
    void setSignDecryptedPassword(const char* value);
    bool isQuiet() const { return quiet; }
    void setQuiet(bool on) { quiet = on; }
    char* getAttachments() const { return attachments; }
    void setAttachments(const char* value);   // also frees the built list
    _conf_pdfout_attachment_list* getAttachmentsList() const { return attachmentsList; }
    char* getPageMode() const { return pageMode; }
    void setPageMode(const char* value);
    char* getVersion() const { return version; }
    void setVersion(const char* value);
    int getMajorVersion() const { return majorVersion; }
    int getMinorVersion() const { return minorVersion; }

    // Sets the field of one of the nine keys (name case ignored) after
    // trimming the value in place; 0, or -1 for a null or unknown name.
    int setAttribute(const char* name, char* value, bool fromIni);
    // "on"/"off" for Sign, the stored text for the other keys, null otherwise.
    const char* getAttribute(const char* name) const;

    // Checks and completes the settings before a PDF run: true, or throws a
    // zorException (error 48 or 4).
    bool validateSelf(const char* iniFolder);
    // Builds the attachment list from the text; false without a text.
    bool processAttachments();
    // Checks every attachment file; on failure writes the reason into
    // errorText (errorSize bytes) when given and returns false.
    bool validateAttachments(const char* iniFolder, char* errorText, int errorSize = 1024);

private:
    void freeAll();
    // One key of the section: its name, its setter and the text it stores
    // (null for Sign, which reads back as "on" or "off").
    struct Key {
        const char* name;
        void (zorPDFOutConfig::*set)(const char*);
        char* zorPDFOutConfig::*text;
    };
    static const Key* findKey(const char* name);

    bool sign;
    char* signEncryptedPassword;
    char* signCertificateFile;
    char* signName;
    char* signReason;
    char* signLocation;
    char* signDecryptedPassword;
    bool quiet;
    char* attachments;
    _conf_pdfout_attachment_list* attachmentsList;
    char* pageMode;
    char* version;
    int majorVersion;
    int minorVersion;
};

#endif
