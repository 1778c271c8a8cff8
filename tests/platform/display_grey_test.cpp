// Entering and leaving grey mode, its first use and contrast arithmetic, the
// refresh tick, and silencing the system's interrupts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "tests/support/machine_stub.h"

namespace {

// Switches grey mode on and off and checks everything the switch touches: the contrast byte in
// RAM, the drawn and visible planes, the log of port writes, the refresh vector and the
// mode-change callback. All of that state is global, so the fixture resets it on both sides of a
// test. A test prepares vectors and RAM bytes first, then calls grey_mode(), because entering is
// when the old handler is saved and the first call is when level and model are recorded.
// machine_tick() then runs the refresh handler.
constexpr uint32_t model_byte = 0xC000C;
int previous_calls = 0;
std::vector<bool> mode_changes;

void previous_refresh() {
    ++previous_calls;
}
void system_keyboard() {}
void system_keys() {}

void clear_vectors() {
    // 2 and 0x53 are the two vectors grey mode may hook, depending on the model byte, so both are
    // emptied.
    for (int n : {2, 0x53, interrupt_timer_tick, interrupt_keyboard, interrupt_system_keys}) {
        interrupt_vector_set(n, nullptr);
    }
}

bool all_bytes(const uint8_t* bytes, int count, uint8_t value) {
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != value) return false;
    }
    return true;
}

class GreyMode : public ::testing::Test {
  protected:
    // Each test gets its own stub, so its step counts start at zero.
    MachineStub stub;
    void SetUp() override {
        clear_vectors();
        // Makes the next grey_mode() call a first use again; otherwise the level and model
        // recorded by an earlier test would stay in force.
        display_reset();
        previous_calls = 0;
        mode_changes.clear();
        machine.grey_mode_changed = [](bool on) { mode_changes.push_back(on); };
        // Level 0x11: (0x34 - 0x12) >> 1. Leaving writes 2 * 0x11 + 0x10 = 0x32 and the step
        // brings it back to 0x34.
        ram_set_byte(ram_contrast_byte, 0x34);
        ram_set_byte(model_byte, 0);
    }
    void TearDown() override {
        display_reset();
        clear_vectors();
        ram_set_byte(ram_contrast_byte, 0);
        ram_set_byte(model_byte, 0);
    }
};

TEST_F(GreyMode, FirstUseSavesTheContrastLevelInEightBits) {
    // Entering writes 2 * entry level + 0x10; leaving writes 2 * saved level
    // + 0x10 with saved level = (byte - 0x12) >> 1, all in 8 bits; each is
    // followed by a contrast step 0, which adds 2. So an even byte comes back
    // as it was.
    struct Case {
        uint8_t contrast, model;
        uint8_t entered, left;
        int refresh_interrupt;
    };
    const Case cases[] = {
        {0x34, 0, 0x36, 0x34, 0x53},  // level 0x11
        {0x35, 0, 0x36, 0x34, 0x53},  // odd bytes lose their low bit
        {0x12, 0, 0x36, 0x12, 0x53},  // level 0
        {0x11, 0, 0x36, 0x10, 0x53},  // 0xFF >> 1 = 0x7F; 2 * 0x7F + 0x10 wraps
        {0x10, 0, 0x36, 0x10, 0x53},  // 0xFE >> 1 = 0x7F
        {0x00, 0, 0x36, 0x00, 0x53},  // 0xEE >> 1 = 0x77; 0xFE + 2 wraps
        {0x34, 'A', 0x3A, 0x34, 2},   // the 'A' model enters at level 0x14
        {0x34, 'B', 0x36, 0x34, 0x53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "contrast " << int(c.contrast) << " model " << int(c.model));
        // Without a reset per case, only the first row would be recorded and the later rows would
        // be judged by its level and model.
        display_reset();
        stub.contrast_steps[0] = 0;
        ram_set_byte(ram_contrast_byte, c.contrast);
        ram_set_byte(model_byte, c.model);
        grey_mode(1);
        EXPECT_EQ(grey_refresh_interrupt(), c.refresh_interrupt);
        // The entered value does not depend on the old contrast: the usual entry level 0x12 gives
        // 0x24 + 0x10 + 2 = 0x36, and 0x14 gives 0x3A.
        EXPECT_EQ(ram_byte(ram_contrast_byte), c.entered);
        EXPECT_EQ(stub.contrast_steps[0], 1);
        grey_mode(0);
        EXPECT_EQ(ram_byte(ram_contrast_byte), c.left);
        EXPECT_EQ(stub.contrast_steps[0], 2);
        // Both directions use step 0; step 1 must stay unused.
        EXPECT_EQ(stub.contrast_steps[1], 0);
    }
}

TEST_F(GreyMode, FirstUseHappensOnlyOnceWhateverTheFlag) {
    // A first call that leaves (already off) still records level and model.
    ram_set_byte(ram_contrast_byte, 0x20);  // level 7
    grey_mode(0);
    EXPECT_FALSE(grey_mode_on());
    EXPECT_EQ(display_ports.writes, 0u);
    EXPECT_EQ(stub.contrast_steps[0], 0);
    // Both bytes change after the first use. If they were read again, the interrupt would be 2,
    // entering would give 0x3A and leaving would give 0x40.
    ram_set_byte(ram_contrast_byte, 0x40);
    ram_set_byte(model_byte, 'A');
    grey_mode(1);
    EXPECT_EQ(grey_refresh_interrupt(), 0x53);
    EXPECT_EQ(ram_byte(ram_contrast_byte), 0x36);
    grey_mode(0);
    EXPECT_EQ(ram_byte(ram_contrast_byte), 0x20);
}

TEST_F(GreyMode, SecondShellBuildEntryLevels) {
    // The first level is for ordinary models, the second for 'A': 2 * 0x14 + 0x12 = 0x3A and 2 *
    // 0x15 + 0x12 = 0x3C.
    grey_mode_set_entry_levels(0x14, 0x15);
    grey_mode(1);
    EXPECT_EQ(ram_byte(ram_contrast_byte), 0x3A);
    display_reset();
    // Set again so that the test does not rely on the reset keeping the levels.
    grey_mode_set_entry_levels(0x14, 0x15);
    ram_set_byte(model_byte, 'A');
    grey_mode(1);
    EXPECT_EQ(ram_byte(ram_contrast_byte), 0x3C);
}

TEST_F(GreyMode, EnteringClearsAllPlanesAndLeavingBlanksTheSystemScreen) {
    std::memset(display_planes, 0xFF, sizeof display_planes);
    std::memset(visible_planes, 0xFF, sizeof visible_planes);
    grey_mode(1);
    EXPECT_TRUE(grey_mode_on());
    // The planes lie back to back, so one run of picture_bytes covers them all.
    EXPECT_TRUE(all_bytes(&display_planes[0][0], picture_bytes, 0));
    EXPECT_TRUE(all_bytes(&visible_planes[0][0], picture_bytes, 0));

    std::memset(display_planes, 0x81, sizeof display_planes);
    // Puts 0x81 in the visible planes too, so that blanking plane 0 on leaving can be told from
    // leaving it alone.
    screen_show();
    grey_mode(0);
    EXPECT_FALSE(grey_mode_on());
    EXPECT_TRUE(all_bytes(visible_planes[0], plane_bytes, 0));
    // Only the system's own screen is cleared; the drawing is kept.
    EXPECT_TRUE(all_bytes(visible_planes[1], plane_bytes, 0x81));
    EXPECT_TRUE(all_bytes(&display_planes[0][0], picture_bytes, 0x81));
    EXPECT_EQ(mode_changes, (std::vector<bool>{true, false}));
}

TEST_F(GreyMode, PortValuesAndOrder) {
    grey_mode(1);
    ASSERT_EQ(display_ports.writes, 2u);
    // Index 0 is the newest write, so index 1 is the one before it: port 4 is written first, then
    // port 2.
    EXPECT_EQ(display_port_recent(1).port, 4);
    EXPECT_EQ(display_port_recent(1).value, 2);
    EXPECT_EQ(display_port_recent(0).port, 2);
    EXPECT_EQ(display_port_recent(0).value, 0xDB);
    grey_mode(0);
    ASSERT_EQ(display_ports.writes, 6u);
    const DisplayPortWrite want[] = {{4, 4}, {2, 0xC3}, {5, 0xA200}, {7, 1}};
    for (int i = 0; i < 4; ++i) {
        // 3 - i turns newest-first into the order of writing: i = 0 reads entry 3, the oldest of
        // the four.
        DisplayPortWrite got = display_port_recent(3 - i);
        EXPECT_EQ(got.port, want[i].port) << "write " << i;
        EXPECT_EQ(got.value, want[i].value) << "write " << i;
    }
    EXPECT_EQ(display_ports.port2, 0xC3);
    EXPECT_EQ(display_ports.port4, 4);
    EXPECT_EQ(display_ports.port5, 0xA200);
    EXPECT_EQ(display_ports.port7, 1);
}

TEST_F(GreyMode, RepeatedCallsChangeNothing) {
    grey_mode(1);
    // Marks that a second entry would wipe, since entering clears the planes.
    display_planes[2][5] = 0x42;
    visible_planes[2][5] = 0x24;
    uint32_t writes = display_ports.writes;
    grey_mode(1);
    EXPECT_EQ(display_ports.writes, writes);
    EXPECT_EQ(display_planes[2][5], 0x42);
    EXPECT_EQ(visible_planes[2][5], 0x24);
    EXPECT_EQ(stub.contrast_steps[0], 1);
    grey_mode(0);
    uint8_t contrast = ram_byte(ram_contrast_byte);
    writes = display_ports.writes;
    // Placed in visible plane 0, the one that leaving blanks, so a second leave would erase it.
    visible_planes[0][5] = 0x11;
    grey_mode(0);
    EXPECT_EQ(display_ports.writes, writes);
    EXPECT_EQ(visible_planes[0][5], 0x11);
    EXPECT_EQ(ram_byte(ram_contrast_byte), contrast);
    EXPECT_EQ(stub.contrast_steps[0], 2);
    EXPECT_EQ(mode_changes.size(), 2u);
}

TEST_F(GreyMode, AnyNonZeroFlagIsOn) {
    // 2 while on must not enter again: that would save the library's own
    // refresh handler as the one to chain to, and clear the planes.
    interrupt_vector_set(0x53, previous_refresh);
    grey_mode(0x80);
    EXPECT_TRUE(grey_mode_on());
    display_planes[0][7] = 0x42;
    const uint32_t writes = display_ports.writes;
    for (uint8_t on : {1, 2, 0xFF}) grey_mode(on);
    EXPECT_EQ(display_ports.writes, writes);
    EXPECT_EQ(display_planes[0][7], 0x42);
    EXPECT_EQ(stub.contrast_steps[0], 1);
    // Had grey_refresh_tick been saved as its own predecessor, this tick would chain to itself
    // without end.
    machine_tick();
    EXPECT_EQ(previous_calls, 1);
    grey_mode(0);
    EXPECT_FALSE(grey_mode_on());
    EXPECT_EQ(interrupt_vector_get(0x53), previous_refresh);
    EXPECT_EQ(mode_changes, (std::vector<bool>{true, false}));
}

TEST_F(GreyMode, RefreshTickAlternatesPlanesAndChains) {
    // Must come before grey_mode(1), which saves whatever handler it finds here.
    interrupt_vector_set(0x53, previous_refresh);
    grey_mode(1);
    EXPECT_EQ(interrupt_vector_get(0x53), grey_refresh_tick);
    // A tick writes 0xA200 plus the phase, then flips the phase between 0 and 0x800. Three ticks
    // from phase 0 therefore leave it at 0x800.
    const uint16_t starts[] = {0xA200, 0xAA00, 0xA200};
    for (int i = 0; i < 3; ++i) {
        machine_tick();
        EXPECT_EQ(display_port_recent(1).port, 5) << i;
        EXPECT_EQ(display_port_recent(1).value, starts[i]) << i;
        EXPECT_EQ(display_port_recent(0).port, 7) << i;
        EXPECT_EQ(display_port_recent(0).value, 1) << i;
    }
    EXPECT_EQ(previous_calls, 3);
    EXPECT_EQ(grey_refresh_phase(), 0x800);

    // Leaving restores the previous handler; the phase is never reset.
    grey_mode(0);
    EXPECT_EQ(interrupt_vector_get(0x53), previous_refresh);
    uint32_t writes = display_ports.writes;
    // With grey mode off the tick goes straight to the old handler: its count rises to 4 and no
    // port is written.
    machine_tick();
    EXPECT_EQ(display_ports.writes, writes);
    EXPECT_EQ(previous_calls, 4);
    grey_mode(1);
    machine_tick();
    // The phase was still 0x800 from before leaving, so the first tick after re-entry starts at
    // 0xAA00 and flips the phase to 0.
    EXPECT_EQ(display_port_recent(1).value, 0xAA00);
    EXPECT_EQ(grey_refresh_phase(), 0);
}

TEST_F(GreyMode, SystemInterruptsSilencedAndGivenBack) {
    interrupt_vector_set(interrupt_keyboard, system_keyboard);
    interrupt_vector_set(interrupt_system_keys, system_keys);
    system_interrupts_enable(0);
    // Silenced vectors point to a real do-nothing handler, not to nullptr.
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), null_interrupt_handler);
    EXPECT_EQ(interrupt_vector_get(interrupt_system_keys), null_interrupt_handler);
    // Silencing twice still gives back the system's handlers.
    system_interrupts_enable(0);
    system_interrupts_enable(1);
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), system_keyboard);
    EXPECT_EQ(interrupt_vector_get(interrupt_system_keys), system_keys);
}

}  // namespace
