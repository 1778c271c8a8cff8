// The tick hook (break key, contrast keys and their latch), the delays, and
// the small interrupt and BIOS routines.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/hooks.h"
#include "platform/machine.h"
#include "tests/support/machine_stub.h"

namespace {

int previous_tick_calls = 0;
// Holds -1 until the previous handler runs, so a value of 0 proves that it ran and that no key had
// been tested by then.
int key_tests_at_previous = -1;
// previous_tick is a plain function without arguments and reaches the fixture's stub through this
// pointer. It is valid only between SetUp and TearDown, so previous_tick must not run outside
// them.
MachineStub* current_stub = nullptr;

void previous_tick() {
    ++previous_tick_calls;
    key_tests_at_previous = current_stub->key_tests;
}
// Only the addresses of these two matter: the keyboard vector test compares the vectors against
// them.
void system_keyboard() {}
void spare_handler() {}

class TickHook : public ::testing::Test {
  protected:
    MachineStub stub;
    void SetUp() override {
        current_stub = &stub;
        previous_tick_calls = 0;
        key_tests_at_previous = -1;
        stop_flag = 0;
        contrast_latch = 0;
        // The previous handler has to be in the vector before the install, which takes the handler
        // to chain to from there.
        interrupt_vector_set(interrupt_timer_tick, previous_tick);
        tick_hook_install();
    }
    // The hook goes first, because removing it puts previous_tick back into the vector. Clearing
    // the vector before that would leave a handler behind that dereferences the null current_stub.
    void TearDown() override {
        tick_hook_remove();
        interrupt_vector_set(interrupt_timer_tick, nullptr);
        stop_flag = 0;
        contrast_latch = 0;
        current_stub = nullptr;
    }
};

// A step by either key sets one shared latch, and only a tick with neither key held clears it. In
// "(5,1) then both" the ticks 1, 2, 0 give one step for (5,1), the -1 releases the latch, and the
// last 2 steps (6,1), which wins when both are held.
TEST_F(TickHook, ContrastKeysStepOncePerPress) {
    // Each step is the set of contrast keys held during one tick:
    // 0 = (6,1), 1 = (5,1), 2 = both, -1 = neither.
    struct Case {
        const char* name;
        std::vector<int> ticks;
        int steps0, steps1;
    };
    const Case cases[] = {
        {"held over many ticks", {0, 0, 0, 0, 0, 0}, 1, 0},
        {"released for one tick and pressed again", {0, 0, -1, 0, 0}, 2, 0},
        {"both held", {2, 2, 2}, 1, 0},
        {"slide from (6,1) to (5,1)", {0, 0, 1, 1, 1}, 1, 0},
        {"slide then release then (5,1)", {0, 1, -1, 1, 1}, 1, 1},
        {"(5,1) alone", {1, 1}, 0, 1},
        {"(5,1) then both", {1, 2, 0, -1, 2}, 1, 1},
        {"nothing", {-1, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may end with a key still held. Without this reset its latch would swallow the
        // first step of the next case.
        contrast_latch = 0;
        stub.contrast_steps[0] = stub.contrast_steps[1] = 0;
        for (int keys : c.ticks) {
            stub.held.clear();
            if (keys == 0 || keys == 2) stub.held.insert({6, 1});
            if (keys == 1 || keys == 2) stub.held.insert({5, 1});
            machine_tick();
        }
        EXPECT_EQ(stub.contrast_steps[0], c.steps0);
        EXPECT_EQ(stub.contrast_steps[1], c.steps1);
    }
    EXPECT_EQ(stop_flag, 0);
}

TEST_F(TickHook, BreakKeySetsTheStopFlagWhichStaysSet) {
    machine_tick();
    EXPECT_EQ(stop_flag, 0);
    stub.held = {{0, 0}};
    machine_tick();
    EXPECT_EQ(stop_flag, 1);
    stub.held.clear();
    machine_tick();
    machine_tick();
    EXPECT_EQ(stop_flag, 1);
}

TEST_F(TickHook, ChainsToThePreviousHandlerFirst) {
    machine_tick();
    EXPECT_EQ(previous_tick_calls, 1);
    // No key test had happened when the previous handler ran, so the hook chains before it looks
    // at the keys.
    EXPECT_EQ(key_tests_at_previous, 0);
    // At most three key tests per tick, two when (6,1) is held.
    EXPECT_EQ(stub.key_tests, 3);
    stub.held = {{6, 1}};
    machine_tick();
    // The counter runs on from the first tick: 3 + 2 = 5.
    EXPECT_EQ(stub.key_tests, 5);
}

TEST_F(TickHook, InstallingTwiceStillChainsOnceAndRemoveRestores) {
    // SetUp has already installed the hook. If this second install saved tick_hook itself as the
    // previous handler, a tick would call itself without end.
    tick_hook_install();
    EXPECT_EQ(interrupt_vector_get(interrupt_timer_tick), tick_hook);
    machine_tick();
    EXPECT_EQ(previous_tick_calls, 1);
    tick_hook_remove();
    EXPECT_EQ(interrupt_vector_get(interrupt_timer_tick), previous_tick);
    // With the hook removed, the held break key goes unnoticed, while the previous handler is now
    // called straight from the vector.
    stub.held = {{0, 0}};
    machine_tick();
    EXPECT_EQ(stop_flag, 0);
    EXPECT_EQ(previous_tick_calls, 2);

    tick_hook_install();
    // The break key is still held here, but no tick runs after the install, so the flag can only
    // come from this call.
    tick_hook_remove_and_stop();
    EXPECT_EQ(interrupt_vector_get(interrupt_timer_tick), previous_tick);
    EXPECT_EQ(stop_flag, 1);
}

// The loop counts from 0 up to and including the 32-bit product, so x100(15) gives 1500 + 1 = 1501
// passes, a product of 0 still gives one and a negative product none.
TEST(Delays, IterationCounts) {
    struct Case {
        const char* name;
        void (*delay)(int32_t);
        int32_t n;
        int iterations;
    };
    const Case cases[] = {
        {"x100(0)", delay_x100, 0, 1},
        {"x100(-1)", delay_x100, -1, 0},
        {"x100(15)", delay_x100, 15, 1501},
        {"x10(3)", delay_x10, 3, 31},
        {"x10(0)", delay_x10, 0, 1},
        {"x10(-100)", delay_x10, -100, 0},
        {"x10(INT32_MIN)", delay_x10, INT32_MIN, 1},  // 10 * n wraps to 0
        {"x100(30000000)", delay_x100, 30000000, 0},  // 3e9 wraps negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineStub stub;
        c.delay(c.n);
        EXPECT_EQ(stub.safe_points[SAFE_POINT_DELAY], c.iterations);
        EXPECT_EQ(stub.safe_points[SAFE_POINT_KEY_TEST], 0);
    }
}

int host_discards = 0;

TEST(KeyBuffer, DiscardCopiesTheHeadByteToTheTailAndDropsHostInput) {
    // One byte moves, 0x40:0x1B to 0x40:0x1D; the bytes beside them stay.
    MachineStub stub;
    host_discards = 0;
    machine.key_buffer_discard = [] { ++host_discards; };
    // Four different values show the width of the move: a 16-bit copy would also turn the 0x2A at
    // 0x41E into 0x1E.
    const uint8_t before[4] = {0x34, 0x1E, 0x00, 0x2A};  // 0x41B .. 0x41E
    for (int i = 0; i < 4; ++i) ram_set_byte(ram_key_buffer_head + i, before[i]);
    key_buffer_discard();
    const uint8_t after[4] = {0x34, 0x1E, 0x34, 0x2A};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(int{ram_byte(ram_key_buffer_head + i)}, int{after[i]})
            << "byte 0x" << std::hex << ram_key_buffer_head + i;
    }
    EXPECT_EQ(host_discards, 1);
    for (int i = 0; i < 4; ++i) ram_set_byte(ram_key_buffer_head + i, 0);
}

TEST(ContrastStep, MovesTheContrastByteByTwoInEightBitsAndCallsTheService) {
    struct Case {
        uint8_t n, before, after;
    };
    // Step 0 adds 2 and step 1 subtracts 2, modulo 256: 0xFF + 2 = 0x101 leaves 0x01, and 0x01 - 2
    // leaves 0xFF, with no stop at either end.
    const Case cases[] = {{0, 0x34, 0x36}, {1, 0x34, 0x32}, {0, 0xFF, 0x01}, {1, 0x01, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << int{c.n} << " from " << int{c.before});
        MachineStub stub;
        ram_set_byte(ram_contrast_byte, c.before);
        adjust_step(c.n);
        EXPECT_EQ(ram_byte(ram_contrast_byte), c.after);
        EXPECT_EQ(stub.contrast_steps[c.n], 1);
        EXPECT_EQ(stub.contrast_steps[1 - c.n], 0);
    }
    ram_set_byte(ram_contrast_byte, 0);
}

TEST(Unused, KeyboardVectorRoutines) {
    interrupt_vector_set(interrupt_keyboard, system_keyboard);
    // The redirect takes its handler from vector 0xFF, so that vector must be filled first.
    interrupt_vector_set(0xFF, spare_handler);
    key_interrupt_redirect();
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), spare_handler);
    key_interrupt_restore();
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), system_keyboard);

    null_keyboard_handler_install();
    // The second install must not save the null handler as the one to restore, or the restore
    // below would leave the keyboard vector on it.
    null_keyboard_handler_install();
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), null_interrupt_handler);
    null_keyboard_handler_restore();
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), system_keyboard);
    interrupt_vector_set(interrupt_keyboard, nullptr);
    interrupt_vector_set(0xFF, nullptr);
}

TEST(Unused, BiosByteE3) {
    MachineStub stub;
    ram_set_byte(0x4E3, 0x5C);
    EXPECT_EQ(bios_byte_e3_read(), 0x5C);
    // The result is not the byte written: 0 comes back while 0x17 lands in memory.
    EXPECT_EQ(bios_byte_e3_write_and_read_key(0x17), 0);
    EXPECT_EQ(ram_byte(0x4E3), 0x17);
    EXPECT_EQ(bios_byte_e3_read(), 0x17);
    ram_set_byte(0x4E3, 0);
}

// The work for a way out taken from outside runs once, and a program
// started in place (the state reset) does not inherit the last one's.
TEST(ForcedExitWork, RunsOnceAndIsForgottenByAReset) {
    static int runs = 0;
    // The static outlives the test body, so a repeated run in the same process needs it set back
    // to 0.
    runs = 0;
    machine_set_forced_exit_work([] { ++runs; });
    machine_forced_exit_work();
    machine_forced_exit_work();
    EXPECT_EQ(runs, 1);
    machine_set_forced_exit_work([] { ++runs; });
    // The reset comes between registering and running the work, so the count staying at 1 shows
    // that the second registration was dropped.
    platform_state_reset();
    machine_forced_exit_work();
    EXPECT_EQ(runs, 1);
}

}  // namespace
