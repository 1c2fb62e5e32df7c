/*
 * Hands the arguments and the exit code straight to SorvaneMain.
 */
#include "app/Sorvane.h"

int main(int argc, char** argv) { return SorvaneMain(argc, argv); }
