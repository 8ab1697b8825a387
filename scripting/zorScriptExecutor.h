// zorScriptExecutor: owns the interpreter engine of one user script and the
// methods factory through which the system calls its subs. zorSFExecutor is
// the input-side script's (the parsers' and the kernel's calls),
// zorVisitorExecutor the output script's (the HTML visitor's calls). Deleting
// an executor finalises its engine: the script's END blocks run then.
#ifndef ZORSCRIPTEXECUTOR_H
#define ZORSCRIPTEXECUTOR_H

class zorInterpreterEngine;
class zorMethodsFactory;
class zorSFMethodsFactory;
class zorVisitorMethodsFactory;

class zorScriptExecutor {
public:
    enum : int { EXECUTOR_SF = 1, EXECUTOR_VISITOR = 2 };

    zorScriptExecutor() {}
    virtual ~zorScriptExecutor();
    zorScriptExecutor(const zorScriptExecutor&) = delete;
    zorScriptExecutor& operator=(const zorScriptExecutor&) = delete;

    virtual int getType() = 0;
    // Drops an earlier engine and factory, creates and initialises a new
    // engine and a factory calling through it; 0, or throws.
    virtual int createScriptEngineAndMethodsFactory() = 0;
    // Compiles the script file: -1 without a name or an engine, else the
    // engine's answer (a script that does not compile throws E088).
    virtual int parseScript(const char* filename);

    zorInterpreterEngine* getScriptEngine() const { return engine; }
    zorMethodsFactory* getScriptMethodsFactory() const { return factory; }

protected:
    // Drops an earlier engine and factory, starts a new engine and installs
    // newFactory (taken over) to call through it; 0, or throws.
    int start(zorMethodsFactory* newFactory);
    void release();

private:
    zorInterpreterEngine* engine = nullptr;
    zorMethodsFactory* factory = nullptr;
};

class zorSFExecutor : public zorScriptExecutor {
public:
    int getType() override { return EXECUTOR_SF; }
    int createScriptEngineAndMethodsFactory() override;
    zorSFMethodsFactory* getSFMethodsFactory() const;
};

class zorVisitorExecutor : public zorScriptExecutor {
public:
    int getType() override { return EXECUTOR_VISITOR; }
    int createScriptEngineAndMethodsFactory() override;
    zorVisitorMethodsFactory* getVisitorMethodsFactory() const;
};

#endif
