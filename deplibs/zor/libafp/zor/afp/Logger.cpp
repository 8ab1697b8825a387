#include "Logger.h"

namespace zor {

Logger::Logger()
{
}

Logger::~Logger()
{
}

FileLogger::FileLogger()
{
}

FileLogger::~FileLogger()
{
}

ConsoleLogger::ConsoleLogger()
{
}

ConsoleLogger::~ConsoleLogger()
{
}

} // namespace zor
