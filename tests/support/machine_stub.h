// In-process stand-ins for the machine hooks, for unit tests: keys held by
// the test, a console captured into a string, and an exit that comes back to
// the test as a ProgramExit exception instead of ending the process.
#pragma once

#include <set>
#include <string>
#include <utility>

struct ProgramExit {
    int status = 0;
};

struct MachineStub {
    std::set<std::pair<int, int>> held;  // (row, column) of held keys
    std::string console;                 // everything written to the console
    int console_clears = 0;
    int key_tests = 0;
    int frames_shown = 0;
    int contrast_steps[2] = {0, 0};
    int safe_points[3] = {0, 0, 0};
    // Called at every key test before it is answered (a test may release or
    // press keys from here, e.g. to end a wait).
    void (*on_key_test)(MachineStub& stub, int row, int column) = nullptr;

    MachineStub();   // installs itself as the machine hooks
    ~MachineStub();  // puts the default hooks back
    MachineStub(const MachineStub&) = delete;
    MachineStub& operator=(const MachineStub&) = delete;
};
