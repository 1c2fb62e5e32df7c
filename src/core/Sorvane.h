#pragma once
// The program's start-up sequence: everything from the first instruction to the message loop
// and the clean-up after it. The program's main() only hands over to this.
int SorvaneMain(int argc, char** argv);
