/*
 * Hands the command line to programMain and returns its exit status.
 */
#include "shell/terminal/program.h"

int main(int argc, char** argv) { return tivelka::programMain(argc, argv); }
