#pragma once

namespace lumo::app {

// Parses the command line and runs the chosen front end; returns the process exit code
// (0 success, 2 bad input, 1 anything else).
int Main(int argc, char** argv);

}  // namespace lumo::app
