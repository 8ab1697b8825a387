// zorOpensslHandler: loads OpenSSL's algorithms and error strings for the
// run (the password functions of the exported API need them) and unloads
// them again when the run's registry deletes it.
#ifndef ZOROPENSSLHANDLER_H
#define ZOROPENSSLHANDLER_H

class zorOpensslHandler {
public:
    zorOpensslHandler();
    ~zorOpensslHandler();
    zorOpensslHandler(const zorOpensslHandler&) = delete;
    zorOpensslHandler& operator=(const zorOpensslHandler&) = delete;

    // Loads the algorithms (without reading OpenSSL's configuration file) and
    // the crypto error strings once; returns 0.
    int loadOpenssl();
    bool isLoaded() const { return loaded; }

private:
    bool loaded;
};

#endif
