#pragma once
// The shared body of every benchmark program's main(): an application object on the offscreen
// platform (list and window code wants one), then Google Benchmark with the program's arguments.
int RunBenchmarks(int argc, char** argv);
