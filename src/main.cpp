/*
 * Hands argc and argv to varnel::run; main's missing return yields zero.
 */
#include "lib/run.h"

int main(int argc, char** argv) { varnel::run(argc, argv); }
