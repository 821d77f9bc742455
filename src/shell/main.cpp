/*
 * Hands the command line to programMain and returns its status.
 */
#include "shell/program.h"

int main(int argc, char** argv) { return tivelka::programMain(argc, argv); }
