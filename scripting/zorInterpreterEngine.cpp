#include "zorInterpreterEngine.h"

#include "zorString.h"

zorInterpreterEngine::~zorInterpreterEngine()
{
    delete filename;
}

void zorInterpreterEngine::setFilename(const char* name)
{
    delete filename;
    filename = name != nullptr ? new zorString(name) : nullptr;
}

const char* zorInterpreterEngine::getFilename() const
{
    return filename != nullptr ? filename->getValue() : nullptr;
}

int zorMethodsFactory::callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters)
{
    if (name == nullptr || engine == nullptr)
        return -1;
    return engine->callMethod(name, parameters);
}
