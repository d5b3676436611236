/*
 * Hands all arguments, program name included, to Shell and returns its status.
 */
#include "shell/Shell.h"

int main(int argc, char** argv)
{
    Shell shell;
    return shell.run(std::vector<std::string>(argv, argv + argc));
}
