/*
 * Fills the global hook table with captureless lambdas that count calls, answer key tests from the
 * held set and turn an exit into an exception. The lambdas reach the stub through one file-wide
 * pointer, so two stubs must not live at once.
 */
#include "tests/support/machine_stub.h"

#include "platform/machine.h"

namespace {
MachineStub* active = nullptr;
}

MachineStub::MachineStub() {
    active = this;
    machine = {};
    machine.key_held = [](int row, int column) {
        ++active->key_tests;
        if (active->on_key_test != nullptr) active->on_key_test(*active, row, column);
        return active->held.count({row, column}) != 0;
    };
    machine.key_any_held = [] { return !active->held.empty(); };
    machine.safe_point = [](SafePoint kind) { ++active->safe_points[kind]; };
    machine.frame_shown = [] { ++active->frames_shown; };
    // The low bit picks the counter, so a step of 3 is counted in slot 1.
    machine.contrast_step = [](int n) { ++active->contrast_steps[n & 1]; };
    machine.console_clear = [] { ++active->console_clears; };
    machine.console_write = [](const char* text) { active->console += text; };
    machine.exit = [](int status) { throw ProgramExit{status}; };
}

MachineStub::~MachineStub() {
    machine = {};
    active = nullptr;
}
