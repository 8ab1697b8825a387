// The loggers of the AFP writer library: zor::Logger is the interface,
// zor::FileLogger writes to a file and zor::ConsoleLogger to the console.
// The AFP output hands them to the registry, which deletes them.
#ifndef ZOR_LOGGER_H
#define ZOR_LOGGER_H

namespace zor {

class Logger {
public:
    Logger();
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
};

class FileLogger : public Logger {
public:
    FileLogger();
    ~FileLogger() override;
};

class ConsoleLogger : public Logger {
public:
    ConsoleLogger();
    ~ConsoleLogger() override;
};

} // namespace zor

#endif
