// Keys, waits, random numbers and save slots.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interp/input.h"
#include "interp/save_slots.h"
#include "interp/vars.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "tests/interp/interp_fixture.h"

namespace {

// A number literal of the language.
std::string literal(int value) {
    // The sign stands after the dot: -5 becomes ".-5". The parameter is an int, so -32768 can be
    // negated.
    return value < 0 ? ".-" + std::to_string(-value) : "." + std::to_string(value);
}

// Presses (4,6) once the program has made 200 key tests.
void press_4_6_later(MachineStub& stub, int, int) {
    if (stub.key_tests == 200) stub.held.insert({4, 6});
}

TEST(Wkey, WaitsForAKeyAndStoresItsCode) {
    MachineStub stub;
    stub.on_key_test = press_4_6_later;
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n#WKEY %K\n#WKEY %L\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(int_vars[0], 62);
    EXPECT_EQ(int_vars[1], 62);  // still held: the second WKEY returns at once
    // Proves that the first WKEY really waited: the key went down at test 200.
    EXPECT_GE(stub.key_tests, 200);
}

TEST(Wkey, WritesAnArrayElementAndChecksItsSubscriptBeforeWaiting) {
    MachineStub stub;
    stub.held = {{9, 3}};
    InterpResult stored =
        run_vuk(stub, "#FNCT MAIN\n#ARRY @T .2\n%I=.1\n#WKEY @T(%I)\n%A=@T(.1)\n#FEND\n");
    ASSERT_FALSE(stored.reported) << stored.error;
    EXPECT_EQ(int_vars[1], 26);

    // No key is held before the report, so a WKEY that waited first would go on testing keys far
    // past the ten allowed below.
    MachineStub idle;
    InterpResult refused = run_vuk(idle, "#FNCT MAIN\n#ARRY @T .2\n#WKEY @T(.2)\n#FEND\n");
    ASSERT_TRUE(refused.reported);
    EXPECT_EQ(refused.error,
              "ERROR 4: array subscript out of bounds or attempted access to an un-initialized "
              "array. ");
    EXPECT_LT(idle.key_tests, 10);  // only the report's prompt
}

TEST(Waits, EndEarlyOnTheBreakKey) {
    for (const char* wait : {"#WKEY %K", "#PAUS"}) {
        SCOPED_TRACE(wait);
        MachineStub stub;
        stub.on_key_test = [](MachineStub& s, int, int) {
            if (s.key_tests == 500) s.held.insert({0, 0});
        };
        InterpOptions options;
        options.ticks = true;
        InterpResult run =
            run_vuk(stub, std::string("#FNCT MAIN\n%A=.0\n") + wait + "\n%A=.1\n#FEND\n", options);
        // run_vuk sets reported for a ProgramExit and cut_off at the limit, so both false means
        // that run_program came back by itself, as at a normal end. The temporary zone has to be
        // gone on this path too.
        EXPECT_FALSE(run.reported) << run.error;
        EXPECT_FALSE(run.cut_off);
        EXPECT_EQ(int_vars[0], 0);  // the statement after the wait never ran
        EXPECT_FALSE(run.temporary_zone_left);
    }
}

TEST(Paus, EndsWhenTheKeyAt1_2IsHeld) {
    MachineStub stub;
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 300) s.held.insert({1, 2});
    };
    InterpResult run = run_vuk(stub, "#FNCT MAIN\n#PAUS\n%A=.1\n#FEND\n");
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_FALSE(run.cut_off);
    EXPECT_EQ(int_vars[0], 1);
}

TEST(Gkey, TestsThePositionOfTheKeyNumber) {
    struct Case {
        int16_t number;
        KeyPosition held;
        int16_t expected;
    };
    // Number 65 and numbers without a key of their own, such as 16, 0, 96 and -1, test position
    // (0, 0). Number 11 with (10, 5) held shows that a neighbouring key does not count.
    const Case cases[] = {
        {11, {10, 6}, 1}, {11, {10, 5}, 0}, {62, {4, 6}, 1}, {65, {0, 0}, 1},
        {16, {0, 0}, 1},  {91, {1, 3}, 1},  {94, {1, 4}, 1}, {95, {1, 2}, 1},
        {0, {0, 0}, 1},   {96, {0, 0}, 1},  {-1, {0, 0}, 1}, {300, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        MachineStub stub;
        stub.held = {{c.held.row, c.held.column}};
        InterpResult run =
            run_vuk(stub, "#FNCT MAIN\n%K=" + literal(c.number) + "\n#GKEY %K %R\n#FEND\n");
        ASSERT_FALSE(run.reported) << run.error;
        EXPECT_EQ(int_vars[1], c.expected);
    }
}

// Cross-check with the key code table: every number tests the key whose
// code it is, except 91..94, which are rotated.
TEST(Gkey, KeyPositionTableAgreesWithTheKeyCodes) {
    key_position_table_fill();
    std::set<int> listed;
    for (int k = 0; k < key_position_count; ++k) {
        KeyPosition p = key_position_table[k];
        // Position (0, 0) marks a number without a key; only 65 really stands for it.
        if (p.row == 0 && p.column == 0 && k != 65) continue;
        listed.insert(k);
        int code = key_code_at(p.row, p.column);
        // The rotation maps number 91 to the key with code 94, 92 to 91, 93 to 92 and 94 to 93.
        int expected = k == 91 ? 94 : k == 92 ? 91 : k == 93 ? 92 : k == 94 ? 93 : k;
        EXPECT_EQ(code, expected) << "key number " << k;
    }
    EXPECT_EQ(listed.size(), 45u);
}

TEST(Random, GeneratorAndRange) {
    // state := state * 22695477 + 1, bits 16..30.
    random_seed(0);
    EXPECT_EQ(random_draw(), 0);    // state 1
    // 346 is 22695478 / 65536 rounded down; the bits below 16 are dropped.
    EXPECT_EQ(random_draw(), 346);  // state 22695478
    // The largest 16-bit seed: sign extension to 32 bits would give different draws.
    random_seed(0xFFFF);
    uint32_t state = 0xFFFF;
    for (int i = 0; i < 5; ++i) {
        state = state * 22695477u + 1;
        EXPECT_EQ(random_draw(), static_cast<int16_t>((state >> 16) & 0x7FFF));
    }

    struct Range {
        int16_t low, high, min, max;
        bool every;  // every value from min to max comes up
    };
    // The span is high - low + 1, and draw / 32768 of it, cut toward zero, is added to low. For
    // 10..5 the span is -4 and the largest draw adds -3, so 7 is the lowest result. For
    // -20000..20000 the largest draw adds 39999 of a span of 40001, so 20000 never comes up.
    const Range ranges[] = {{1, 6, 1, 6, true},
                            {5, 5, 5, 5, true},
                            {10, 5, 7, 10, true},
                            {-3, 3, -3, 3, true},
                            {-20000, 20000, -20000, 19999, false},
                            {-32768, 32767, -32768, 32766, false}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.low) + ".." + std::to_string(r.high));
        std::set<int> seen;
        // Trying every draw makes the extremes exact rather than sampled. 32768 draws cannot reach
        // every value of a span of 40001 or 65536.
        for (int draw = 0; draw < 32768; ++draw) {
            seen.insert(random_in_range(static_cast<int16_t>(draw), r.low, r.high));
        }
        EXPECT_EQ(*seen.begin(), r.min);
        EXPECT_EQ(*seen.rbegin(), r.max);
        if (r.every) {
            EXPECT_EQ(static_cast<int>(seen.size()), r.max - r.min + 1);
        }
    }
}

// Wherever high - low + 1 fits in 16 bits, RNDM gives exactly what the
// 16-bit span gives, for every draw; reversed ranges included.
TEST(Random, SpansThatFitIn16BitsGiveTheSixteenBitFormula) {
    struct Range {
        int16_t low, high;
    };
    const Range ranges[] = {{1, 6},       {-5, -5},        {10, 5},         {0, 32766},
                            {-1, 32765},  {-16384, 16382}, {32767, 1},      {16384, -16383},
                            {-32768, -2}, {32767, -1},     {-32768, -32768}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(std::to_string(r.low) + ".." + std::to_string(r.high));
        int16_t span = static_cast<int16_t>(r.high - r.low + 1);
        // Guards the list itself: a pair whose span had wrapped would be compared against a wrong
        // formula.
        ASSERT_EQ(span, r.high - r.low + 1);
        for (int draw = 0; draw < 32768; ++draw) {
            // draw * span stays below 2^30 in size, so the int product cannot overflow. For 10..5,
            // draw 8191 still gives 10 and draw 8192 gives 9.
            int16_t written = static_cast<int16_t>(r.low + draw * span / 32768);
            ASSERT_EQ(random_in_range(static_cast<int16_t>(draw), r.low, r.high), written)
                << "draw " << draw;
        }
    }
}

TEST(Random, RndmIsSeededFromTheTimeOfDay) {
    InterpOptions options;
    options.seed = 1234;
    const std::string program =
        "#FNCT MAIN\n#RNDM .1 .6 %A\n#RNDM .1 .6 %B\n#RNDM .-5 .-5 %C\n#FEND\n";
    run_vuk(program, options);
    // Reseeding must come after the run: the generator state is shared, and these draws replay the
    // first two of the program.
    random_seed(1234);
    int16_t a = random_in_range(random_draw(), 1, 6);
    int16_t b = random_in_range(random_draw(), 1, 6);
    EXPECT_EQ(int_vars[0], a);
    EXPECT_EQ(int_vars[1], b);
    EXPECT_EQ(int_vars[2], -5);
}

TEST(Wait, PassesTheCountWithItsSign) {
    struct Case {
        const char* count;
        int iterations;
    };
    // Counts 3 and 0 fit 10 * count + 1 delay steps. Negative counts make no step at all; read as
    // unsigned, -1 would be a wait of 65535.
    const Case cases[] = {{".3", 31}, {".0", 1}, {".-1", 0}, {".-32768", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MachineStub stub;
        run_vuk(stub, std::string("#FNCT MAIN\n#WAIT ") + c.count + "\n#FEND\n");
        EXPECT_EQ(stub.safe_points[SAFE_POINT_DELAY], c.iterations);
    }
}

TEST(SaveSlots, WriteSignAndMagnitudeAndReadThemBack) {
    struct Case {
        int16_t value;
        uint8_t bytes[3];
    };
    // Zero is written with sign byte 1, like the negatives. -32768 has the magnitude 0x8000, which
    // fits only because the two bytes are unsigned.
    const Case cases[] = {{-5, {1, 0, 5}}, {32767, {0, 0x7F, 0xFF}}, {-32768, {1, 0x80, 0}},
                          {0, {1, 0, 0}},  {1, {0, 0, 1}},           {-1, {1, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        InterpResult run =
            run_vuk("#FNCT MAIN\n#WRTE .32 " + literal(c.value) + "\n#READ .32 %R\n#FEND\n");
        ASSERT_FALSE(run.reported) << run.error;
        // Slot 32 is the last one: its three bytes start at 96 of 99.
        ASSERT_EQ(run.save_data.size(), 99u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<uint8_t>(run.save_data[96 + i]), c.bytes[i]);
        EXPECT_EQ(int_vars[0], c.value);
    }
}

TEST(SaveSlots, ReadWhatAnEarlierRunLeft) {
    InterpOptions options;
    // The length is given because the data begins with a zero byte, which would end a plain
    // literal. The last two bytes of slot 0 make 1 * 256 + 2 = 258; the fixture pads the rest with
    // zeros, which slot 5 reads.
    options.save_data = std::string("\x00\x01\x02\x07\x00\x09", 6);
    InterpResult run =
        run_vuk("#FNCT MAIN\n#READ .0 %A\n#READ .1 %B\n#READ .5 %C\n#FEND\n", options);
    ASSERT_FALSE(run.reported) << run.error;
    EXPECT_EQ(int_vars[0], 258);
    EXPECT_EQ(int_vars[1], -9);  // any sign byte but 0 is negative
    EXPECT_EQ(int_vars[2], 0);   // never written
}

TEST(SaveSlots, RefuseSlotsOutside0To32) {
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"#WRTE .33 .1", "ERROR 3: WRTE Bad index of a slot in a vuk save file."},
        {"#WRTE .-1 .1", "ERROR 3: WRTE Bad index of a slot in a vuk save file."},
        {"#READ .-1 %A", "ERROR 3: READ Bad index of a slot in a vuk save file."},
        {"#READ .33 %A", "ERROR 3: READ Bad index of a slot in a vuk save file."},
        // The slot is checked before the value or the destination is read.
        {"#WRTE .33 .1/.0", "ERROR 3: WRTE Bad index of a slot in a vuk save file."},
        {"#READ .-1 @T(.0)", "ERROR 3: READ Bad index of a slot in a vuk save file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        InterpResult run = run_vuk(std::string("#FNCT MAIN\n") + c.statement + "\n#FEND\n");
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.error, c.error);
        // A refused WRTE must not touch the zone, which the fixture filled with zeros.
        EXPECT_EQ(run.save_data, std::string(99, '\0'));
    }
}

}  // namespace
