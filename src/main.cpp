// The runner program: everything happens in the runner shell.
#include "runner/winmain.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
