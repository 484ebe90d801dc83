/*
 * Starts the program and returns RunVorn's result as exit code.
 */
#include "app/ui/Startup.h"

int main(int argc, char** argv)
{
    return vorn::RunVorn(argc, argv);
}
