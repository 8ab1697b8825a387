// zorMappingDef: the loaded font mapping definition (held by the registry).
#ifndef ZORMAPPINGDEF_H
#define ZORMAPPINGDEF_H

class zorLogStream;

class zorMappingDef {
public:
    zorMappingDef();
    ~zorMappingDef();
    zorMappingDef(const zorMappingDef&) = delete;
    zorMappingDef& operator=(const zorMappingDef&) = delete;

private:
    zorLogStream* pmLogStream; // the run's log, not owned
};

#endif
