// The program's entry: everything happens in MainProgram, which ends the process itself.
#include "Project1.h"
#include "u_Variables.h"

int main(int argc, char** argv) {
    SetCommandLine(argc, argv);
    MainProgram();
}
