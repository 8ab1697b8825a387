#include "zorScriptExecutor.h"

#include <memory>

#include "zorPERLEngine.h"
#include "zorSFMethodsFactory.h"
#include "zorVisitorMethodsFactory.h"

zorScriptExecutor::~zorScriptExecutor()
{
    release();
}

void zorScriptExecutor::release()
{
    if (engine != nullptr) {
        engine->finalize();
        delete engine;
        engine = nullptr;
    }
    delete factory;
    factory = nullptr;
}

void zorScriptExecutor::install(zorInterpreterEngine* newEngine, zorMethodsFactory* newFactory)
{
    engine = newEngine;
    factory = newFactory;
    factory->setInterpreterEngine(engine);
}

int zorScriptExecutor::parseScript(const char* filename)
{
    if (filename == nullptr || engine == nullptr)
        return -1;
    engine->setFilename(filename);
    return engine->parse();
}

namespace {
// A new Perl engine, initialised (it throws when it cannot start).
std::unique_ptr<zorInterpreterEngine> startedEngine()
{
    std::unique_ptr<zorInterpreterEngine> engine(new zorPERLEngine());
    engine->initialize();
    return engine;
}
} // namespace

int zorSFExecutor::createScriptEngineAndMethodsFactory()
{
    release();
    std::unique_ptr<zorInterpreterEngine> engine = startedEngine();
    std::unique_ptr<zorMethodsFactory> factory(new zorSFMethodsFactory());
    install(engine.release(), factory.release());
    return 0;
}

zorSFMethodsFactory* zorSFExecutor::getSFMethodsFactory() const
{
    return static_cast<zorSFMethodsFactory*>(getScriptMethodsFactory());
}

int zorVisitorExecutor::createScriptEngineAndMethodsFactory()
{
    release();
    std::unique_ptr<zorInterpreterEngine> engine = startedEngine();
    std::unique_ptr<zorMethodsFactory> factory(new zorVisitorMethodsFactory());
    install(engine.release(), factory.release());
    return 0;
}

zorVisitorMethodsFactory* zorVisitorExecutor::getVisitorMethodsFactory() const
{
    return static_cast<zorVisitorMethodsFactory*>(getScriptMethodsFactory());
}
