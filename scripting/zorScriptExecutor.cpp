/*
 * Pairs a new engine with a methods factory, gives it the script to compile and tears both down.
 * The two concrete executors differ in the factory they pass to start; parseScript answers -1
 * until that call has set an engine, and release serves both a restart and destruction.
 */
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
    // finalize has to come before the delete, and the nulled pointers let start and the destructor
    // both call release.
    if (engine != nullptr) {
        engine->finalize();
        delete engine;
        engine = nullptr;
    }
    delete factory;
    factory = nullptr;
}

int zorScriptExecutor::start(zorMethodsFactory* newFactory)
{
    // Owned from the first line, so the factory is deleted if release or initialize throws. The
    // members are set after initialize succeeds; a throw from it leaves both null.
    std::unique_ptr<zorMethodsFactory> owned(newFactory);
    release();
    // A new Perl engine, initialised (it throws when it cannot start).
    std::unique_ptr<zorInterpreterEngine> started(new zorPERLEngine());
    started->initialize();
    engine = started.release();
    factory = owned.release();
    factory->setInterpreterEngine(engine);
    return 0;
}

int zorScriptExecutor::parseScript(const char* filename)
{
    if (filename == nullptr || engine == nullptr)
        return -1;
    engine->setFilename(filename);
    return engine->parse();
}

int zorSFExecutor::createScriptEngineAndMethodsFactory() { return start(new zorSFMethodsFactory()); }

zorSFMethodsFactory* zorSFExecutor::getSFMethodsFactory() const
{
    // The cast holds because this class gives start a zorSFMethodsFactory; before that the result
    // is null.
    return static_cast<zorSFMethodsFactory*>(getScriptMethodsFactory());
}

int zorVisitorExecutor::createScriptEngineAndMethodsFactory() { return start(new zorVisitorMethodsFactory()); }

zorVisitorMethodsFactory* zorVisitorExecutor::getVisitorMethodsFactory() const
{
    return static_cast<zorVisitorMethodsFactory*>(getScriptMethodsFactory());
}
