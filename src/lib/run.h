#pragma once

namespace varnel {

// The program's entry point: builds the shell, the shared state and the
// configuration, then runs the event loop until the program is asked to end.
[[noreturn]] void run(int argc, char** argv);

}  // namespace varnel
