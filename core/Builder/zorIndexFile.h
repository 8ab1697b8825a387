// zorIndexFile: the index file writer of a run (held by the registry).
#ifndef ZORINDEXFILE_H
#define ZORINDEXFILE_H

class zorIndexFile {
public:
    zorIndexFile();
    ~zorIndexFile();
    zorIndexFile(const zorIndexFile&) = delete;
    zorIndexFile& operator=(const zorIndexFile&) = delete;
};

#endif
