// Entry point. The command-line arguments are not used.
#include "app/program.h"

// Where SDL supplies start-up code of its own, its header renames main.
#include <SDL.h>

int main(int, char**)
{
    return runProgram();
}
