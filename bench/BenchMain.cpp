/*
 * Hands the command line to the shared runner and returns its exit code.
 */
#include "bench/BenchKit.h"

int main(int argc, char** argv) { return zkbench::Main(argc, argv); }
