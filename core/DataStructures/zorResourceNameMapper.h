// zorResourceNameMapper: the resource-name mapper of a run (held by the registry).
#ifndef ZORRESOURCENAMEMAPPER_H
#define ZORRESOURCENAMEMAPPER_H

class zorResourceNameMapper {
public:
    zorResourceNameMapper();
    ~zorResourceNameMapper();
    zorResourceNameMapper(const zorResourceNameMapper&) = delete;
    zorResourceNameMapper& operator=(const zorResourceNameMapper&) = delete;
};

#endif
