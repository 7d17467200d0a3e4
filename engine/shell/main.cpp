/*
 * Hands the process arguments to velkoraMain and returns its status.
 */
#include "engine/shell/program.h"

int main(int argc, char** argv) { return velk::shell::velkoraMain(argc, argv); }
