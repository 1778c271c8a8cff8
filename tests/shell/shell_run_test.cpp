// The shell in-process: its program list over a formatted store, and what a
// start hands to the machine, seen through stand-in hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "shell/menu.h"
#include "tests/support/machine_stub.h"
#include "tests/support/zone_fixture.h"

namespace {

constexpr uint32_t area = 0x10000;
// The tests set this byte to 0 or 'A' to choose which contrast level the shell uses.
constexpr uint32_t model_byte = 0xC000C;

// The size asked for includes the zone's own overhead, 24 bytes for type 1 and 14 for the others,
// so "VUK:" in a type-1 zone asks for 28. The data goes in afterwards, through the descriptor of a
// fresh lookup.
void make_zone(uint16_t type, const char* name, const std::string& data) {
    ASSERT_EQ(zone_change(type, name, static_cast<uint16_t>(data.size() + (type == 1 ? 24 : 14)),
                          ZONE_CREATE),
              0)
        << name;
    ZoneDesc desc;
    ASSERT_NE(zone_find(type, name, &desc), -1) << name;
    zone_write(&desc, reinterpret_cast<const uint8_t*>(data.data()), 0,
               static_cast<uint16_t>(data.size()));
}

std::vector<std::string> listed_names() {
    // One list serves all calls and is built over each time, so the names are copied out before
    // returning.
    static ProgramList list;
    program_list_build(&list);
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.push_back(list.entries[i].name);
    return names;
}

class ShellList : public ::testing::Test {
  protected:
    // The store lives in the global machine_ram, so it is formatted before each test to keep zones
    // of an earlier one out of the list.
    void SetUp() override { zone_fixture_format(area, area + 0x40000); }
};

TEST_F(ShellList, OnlyTypeOneZonesThatBeginWithTheMark) {
    make_zone(1, "ZED", "VUK:#HALT");
    make_zone(1, "SHORT", "VU");
    make_zone(1, "SEMI", "VUK;#HALT");
    make_zone(1, "EXACT", "VUK:");
    make_zone(1, "EMPTY", "");
    make_zone(1, "LOWER", "vuk:#HALT");
    make_zone(2, "OTHER", "VUK:#HALT");
    make_zone(3, "THIRD", "VUK:#HALT");
    // EXACT shows that four data bytes are enough. It was created after ZED but comes first,
    // because the list follows name order.
    EXPECT_EQ(listed_names(), (std::vector<std::string>{"EXACT", "ZED"}));
}

TEST_F(ShellList, KeepsTheFirst200InZoneOrder) {
    for (int i = 0; i < 205; ++i) {
        char name[9];
        // Three digits with leading zeros make name order the same as number order. P204 is
        // created first and P000 last, so a list in creation order would lose the wrong five
        // names.
        std::snprintf(name, sizeof name, "P%03d", 204 - i);  // created out of order
        make_zone(1, name, "VUK:");
    }
    std::vector<std::string> names = listed_names();
    ASSERT_EQ(names.size(), 200u);
    EXPECT_EQ(names.front(), "P000");
    EXPECT_EQ(names.back(), "P199");
}

// A run of the menu loop: the keys held in each pass (a pass begins with
// its F1 test), and what the machine saw.
struct MenuRun {
    // Passes without an entry hold no keys: looking one up with [] creates an empty set.
    std::map<int, std::set<std::pair<int, int>>> keys;  // pass -> held keys
    int pass = 0;
    std::vector<std::vector<std::string>> execs;
    std::vector<bool> grey_at_exec;
    int discards = 0;
    // Stays -1 until the first exec, which tells "no start tried" from "started without a
    // discard".
    int discards_before_first_exec = -1;
    std::map<int, bool> grey_at_pass;
    std::map<int, uint8_t> contrast_at_pass;
};

// The hooks below capture nothing, so they reach the current run through this pointer; it is set
// only while run_menu is working.
MenuRun* run = nullptr;

void run_menu(MenuRun& r, const ShellBuild& build) {
    MachineStub stub;
    run = &r;
    stub.on_key_test = [](MachineStub& s, int row, int column) {
        // The F1 test marks the start of a pass, and tests of other keys leave the state alone.
        // The held keys are replaced here, so they stay the same until the next pass begins.
        if (row != KEY_F1.row || column != KEY_F1.column) return;
        ++run->pass;
        run->grey_at_pass[run->pass] = grey_mode_on();
        run->contrast_at_pass[run->pass] = ram_byte(ram_contrast_byte);
        s.held = run->keys[run->pass];
        if (run->pass > 50) s.held = {{KEY_ESC.row, KEY_ESC.column}};  // never hang
    };
    machine.key_buffer_discard = [] { ++run->discards; };
    // The hook records the command and returns, which to the shell means that the start failed, so
    // it goes on to the next drive.
    machine.exec = [](const char* const* argv) {
        // Only the first exec stores the count, so discards between later attempts do not change
        // it.
        if (run->discards_before_first_exec < 0) run->discards_before_first_exec = run->discards;
        std::vector<std::string> words;
        for (int i = 0; argv[i] != nullptr; ++i) words.push_back(argv[i]);
        run->execs.push_back(words);
        run->grey_at_exec.push_back(grey_mode_on());
    };
    shell_run(build);
    run = nullptr;
}

const std::pair<int, int> exe = {KEY_EXE.row, KEY_EXE.column};
const std::pair<int, int> esc = {KEY_ESC.row, KEY_ESC.column};
const std::pair<int, int> down = {KEY_DOWN.row, KEY_DOWN.column};

class ShellStart : public ShellList {
  protected:
    void SetUp() override {
        // This override replaces the base SetUp, so the store has to be formatted by calling it
        // here.
        ShellList::SetUp();
        display_reset();
        machine_ram[model_byte] = 0;
        machine_ram[ram_contrast_byte] = 0x20;
    }
};

TEST_F(ShellStart, TriesDrivesLToQWithTheBuildsCommand) {
    struct Case {
        const char* what;
        const ShellBuild* build;
        uint8_t model;
        uint8_t level;  // the contrast level set on entering grey mode
        std::vector<std::string> tail;
    } const cases[] = {
        {"vukmenu", &shell_build_menu, 0, 0x12, {"SECOND", "VUKMENU.EXE"}},
        {"vukmenu on model A", &shell_build_menu, 'A', 0x14, {"SECOND", "VUKMENU.EXE"}},
        {"vukmenu1", &shell_build_menu1, 0, 0x14, {"SECOND"}},
        {"vukmenu1 on model A", &shell_build_menu1, 'A', 0x15, {"SECOND"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not per case; without this the second case would find the
        // first one's zones and settings.
        zone_fixture_format(area, area + 0x40000);
        display_reset();
        machine_ram[model_byte] = c.model;
        make_zone(1, "FIRST", "VUK:");
        make_zone(1, "SECOND", "VUK:");
        MenuRun r;
        // Pass 1 moves from FIRST to SECOND, pass 2 starts it, pass 3 holds nothing and so shows
        // the menu after the failed start, and pass 4 leaves.
        r.keys[1] = {down};
        r.keys[2] = {exe};
        r.keys[4] = {esc};
        run_menu(r, *c.build);
        // The contrast byte as grey_mode leaves it for that level: written as
        // 2 * level + 0x10, then one contrast step 0.
        ram_set_byte(ram_contrast_byte, static_cast<uint8_t>(2 * c.level + 0x10));
        // For level 0x12 the byte is written as 0x34 before the step. This overwrites the live
        // contrast byte, so it has to come after the run, whose value was recorded in pass 1.
        adjust_step(0);
        EXPECT_EQ(r.contrast_at_pass[1], ram_byte(ram_contrast_byte));
        ASSERT_EQ(r.execs.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            // 'L' + 0 to 'L' + 5 gives the drives L to Q, one exec for each.
            std::vector<std::string> expected = {std::string(1, static_cast<char>('L' + i)) +
                                                 ":\\VUKRUN.EXE"};
            expected.insert(expected.end(), c.tail.begin(), c.tail.end());
            EXPECT_EQ(r.execs[i], expected);
            EXPECT_FALSE(r.grey_at_exec[i]);
        }
        EXPECT_EQ(r.discards_before_first_exec, 1);
        // No drive held the interpreter: the menu goes on without grey mode.
        EXPECT_TRUE(r.grey_at_pass[2]);
        EXPECT_FALSE(r.grey_at_pass[3]);
        EXPECT_FALSE(r.grey_at_pass[4]);
        EXPECT_EQ(r.pass, 4);
    }
}

TEST_F(ShellStart, NameThatIsNotOneWordIsNotStarted) {
    make_zone(1, "A B", "VUK:");
    make_zone(1, "C", "VUK:");
    // The second entry with its name bytes zeroed: an empty name.
    ZoneDesc desc;
    ASSERT_NE(zone_find(1, "C", &desc), -1);
    // The lookup has to come first, since the zone cannot be found as "C" once its name is wiped.
    // The eight name bytes start 3 bytes into the header.
    std::memset(machine_ram + far_to_linear(desc.header) + 3, 0, 8);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        MenuRun r;
        // Row 0 is "A B", refused for its space; row 1, reached by one move down, is the entry
        // with the empty name.
        if (row == 1) r.keys[1] = {down};
        r.keys[2] = {exe};
        r.keys[3] = {esc};
        run_menu(r, shell_build_menu);
        EXPECT_TRUE(r.execs.empty());
        // The name is refused before the start begins: no key is discarded, and grey mode is still
        // on in pass 3, unlike after a start that failed on every drive.
        EXPECT_EQ(r.discards, 0);
        EXPECT_TRUE(r.grey_at_pass[3]);
    }
}

}  // namespace
