// The runner program: the composition root joins the subsystems, then the runner's process entry runs.
#include "app/app.h"

int main(int argc, char** argv) { return App_Main(argc, argv); }
