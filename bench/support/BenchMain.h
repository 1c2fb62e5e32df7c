#pragma once
// The shared body of every benchmark program's main(): an application object on the offscreen
// platform (list and window code wants one), then Google Benchmark with the program's arguments.
int RunBenchmarks(int argc, char** argv);

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SORVANE_CALLGRIND_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define SORVANE_CALLGRIND_TOGGLE() ((void)0)
#endif

// Marks the measured call of a benchmark for callgrind: under
// `valgrind --tool=callgrind --collect-atstart=no` only what runs while a MeasuredCall lives is
// counted, so the instruction count per call is the total divided by the iterations. Outside
// valgrind it costs a few instructions.
struct MeasuredCall {
    MeasuredCall() { SORVANE_CALLGRIND_TOGGLE(); }
    ~MeasuredCall() { SORVANE_CALLGRIND_TOGGLE(); }
    MeasuredCall(const MeasuredCall&) = delete;
    MeasuredCall& operator=(const MeasuredCall&) = delete;
};
