/*
 * Passes each line to one process-wide sink, or to standard error while that sink is empty.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

namespace {

LogSink& sink()
{
    static LogSink current;
    return current;
}

} // namespace

void logLine(const std::string& line)
{
    if (sink()) sink()(line);
    else std::fprintf(stderr, "gdt: %s\n", line.c_str());
}

void setLogSink(LogSink newSink)
{
    sink() = std::move(newSink);
}

} // namespace engine
