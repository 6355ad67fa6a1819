/*
 * Hands the command line to ts::Main and returns its result as the exit code.
 */
#include "app/commands.h"

int main(int argc, char** argv) { return ts::Main(argc, argv); }
