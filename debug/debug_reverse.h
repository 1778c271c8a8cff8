// Stepping backwards: checkpoints of the whole program, kept as forked
// processes that stand still at a step of the run, and the orders that
// take one of them up again.
//
// A headless run is deterministic (virtual time, the key script by tests
// and time, the seed VUK_SEED), so the run from a checkpoint passes the very
// steps the first run passed. To go back to step T, a checkpoint before T
// sends a scout (a fork of itself) forward to find where to stop, then
// takes over itself, runs to T and stops there; the process that was live
// leaves. Between them they keep one program: the `vuk` the user started
// stays as a waiter that ends with the status of the last live process, and
// every checkpoint goes when it does.
//
// The checkpoints are spread from the start of the run to its newest step,
// closer together near the newest, so that a step back replays at most
// reverse_interval steps and an hour into a run costs milliseconds.
#pragma once

#include <cstdint>
#include <string>

// Steps between two checkpoints near the newest step.
constexpr uint64_t reverse_interval = 100000;

// Before the host starts: forks the waiter, which stays in the `vuk` the
// user started (it never returns there); returns in the process that runs
// the program. Only for a headless run; otherwise nothing happens.
void reverse_prepare(bool headless);
bool reverse_enabled();

enum ReverseOrderKind {
    REVERSE_NONE,   // the live process goes on
    REVERSE_SCOUT,  // this process is a scout: `text` says what to find
    REVERSE_TAKE,   // this process is live again: `text` says where to stop
};
struct ReverseOrder {
    ReverseOrderKind kind = REVERSE_NONE;
    std::string text;
};

// A checkpoint at `step`. Returns at once in the live process (REVERSE_NONE);
// in the checkpoint it returns only with an order.
ReverseOrder reverse_checkpoint(uint64_t step);
// Whether a checkpoint is due at `step`.
bool reverse_checkpoint_due(uint64_t step);

// The live side: the steps of the checkpoints, oldest first, before
// `step`; a scout from checkpoint `index` with `order`, and its answer
// (false: the scout found nothing, or died).
int reverse_checkpoints_before(uint64_t step, uint64_t* steps, int max);
bool reverse_scout(int index, const std::string& order, std::string* answer);
// Hands the program over to checkpoint `index` and leaves; false (and the
// live process goes on) when the checkpoint is gone.
bool reverse_take(int index, const std::string& order);

// In a scout: the answer (empty: nothing found), then the scout leaves.
[[noreturn]] void reverse_answer(const std::string& answer);
// Once checkpoint `step` has taken over with the order `text`: the
// checkpoints after it go, a copy of it stands for `step` again, the waiter
// learns who is live and the one that handed over may leave. Returns the
// part of the order that is the engine's.
std::string reverse_taken(const std::string& text, uint64_t step);
