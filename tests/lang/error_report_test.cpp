/*
 * Checks how an error is reported: the console text, the line for editors, the tag put into the
 * source, and the state the machine is left in. The tests load a program into a fresh zone store,
 * set up keys in the stub and run the tokenizer or call a report function directly; a report ends
 * by throwing ProgramExit. Console, store and hooks are inspected afterwards. Keys are number
 * pairs: {10, 6} is F1, {10, 1} is F6 and {7, 3} is ESC.
 */
#include "lang/error_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/run_state.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "tests/lang/lang_fixture.h"

namespace {
const std::string prompt = "Insert \"ERR:\" tag at\nerror? Y(F1)/N(F6)";
const std::string prnt_source = "VUK:\r#FNCT MAIN\r#PRNT\r#FEND";

// Lives outside the tests because the hook that raises it captures nothing. It is set back to 0
// for each run.
int discards = 0;

// Tokenizes `source` answering the prompt with the given keys held.
FrontEndRun answer(const std::string& source, std::set<std::pair<int, int>> keys,
                   uint32_t spare = 4096) {
    MachineStub stub;
    stub.held = keys;
    discards = 0;
    front_end_load(source, spare);
    machine.key_buffer_discard = [] { ++discards; };
    // This call and the next two give the report something to undo; without them the checks for
    // grey mode off and empty vectors would say nothing about it.
    system_interrupts_enable(0);
    grey_mode(1);
    tick_hook_install();
    return front_end_tokenize(stub);
}

TEST(ErrorReport, ShowsTheLineAndTagsItWithF1) {
    FrontEndRun run = answer(prnt_source, {{10, 6}});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    // The console text keeps the message's trailing space, while the editor line drops it and adds
    // the column.
    EXPECT_EQ(run.console, "#PRNT\nERROR 3: Syntax error! Unknown command. \n" + prompt);
    EXPECT_EQ(run.diagnostic, "PROG:3:1: error: Syntax error! Unknown command.");
    EXPECT_EQ(test_zone_data(test_source_zone), "VUK:\r#FNCT MAIN\rERR:#PRNT\r#FEND");
    EXPECT_FALSE(test_zone_exists(temporary_zone_name));
    // The machine is given back: grey mode off, the system's handlers and
    // the timer vector as they were before the run.
    EXPECT_FALSE(grey_mode_on());
    EXPECT_EQ(interrupt_vector_get(interrupt_keyboard), nullptr);
    EXPECT_EQ(interrupt_vector_get(interrupt_system_keys), nullptr);
    EXPECT_EQ(interrupt_vector_get(interrupt_timer_tick), nullptr);
    EXPECT_EQ(discards, 1);
}

TEST(ErrorReport, F6DeclinesAndF1WinsOverF6) {
    FrontEndRun declined = answer(prnt_source, {{10, 1}});
    EXPECT_EQ(test_zone_data(test_source_zone), prnt_source);
    // Declining keeps the source but still removes the working zone, just as accepting does.
    EXPECT_FALSE(test_zone_exists(temporary_zone_name));
    EXPECT_EQ(discards, 1);
    // With both keys held the tag goes in, so F1 takes precedence. The store is loaded afresh, so
    // nothing carries over from the declined run.
    answer(prnt_source, {{10, 1}, {10, 6}});
    EXPECT_EQ(test_zone_data(test_source_zone), "VUK:\r#FNCT MAIN\rERR:#PRNT\r#FEND");
}

// The tag goes at the start of the failing line, except that a "VUK:" header must stay first:
// "VUK:%a" becomes "VUK:ERR:%a", but "ABCD%a" becomes "ERR:ABCD%a". The cut at 40 characters and
// the "?" for a control byte concern the console copy; the stored line keeps its bytes.
TEST(ErrorReport, TagPlaces) {
    struct Case {
        const char* what;
        std::string source;
        std::string shown;   // first console line
        std::string tagged;  // the source after F1
    };
    const Case cases[] = {
        {"a line past the last line end", "VUK:\r#FNCT F\r#FEND\r", "",
         "VUK:\r#FNCT F\r#FEND\rERR:"},
        {"line 1 keeps the header first", "VUK:%a\r#FNCT MAIN\r#FEND", "VUK:%a",
         "VUK:ERR:%a\r#FNCT MAIN\r#FEND"},
        {"the missing DEND, always on line 1",
         "VUK:\r#FNCT MAIN\r#FEND\r#DATA\r#BITM [B 8\r0000000000000000\r0000000000000000\r"
         "0000000000000000\r",
         "VUK:",
         "VUK:ERR:\r#FNCT MAIN\r#FEND\r#DATA\r#BITM [B 8\r0000000000000000\r0000000000000000\r"
         "0000000000000000\r"},
        {"line 1 of a zone without the header", "ABCD%a\r", "ABCD%a", "ERR:ABCD%a\r"},
        {"a line longer than 40 characters",
         "VUK:\r#FNCT MAIN\r%ABCDE=.1+.2+.3+.4+.5+.6+.7+.8+.9+.1+.2+.3  \r#FEND",
         "%ABCDE=.1+.2+.3+.4+.5+.6+.7+.8+.9+.1+.2+",
         "VUK:\r#FNCT MAIN\rERR:%ABCDE=.1+.2+.3+.4+.5+.6+.7+.8+.9+.1+.2+.3  \r#FEND"},
        {"a control byte is not sent to the console", "VUK:\r#FNCT MAIN\r\x1b[2J\r#FEND", "?[2J",
         "VUK:\r#FNCT MAIN\rERR:\x1b[2J\r#FEND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontEndRun run = answer(c.source, {{10, 6}});
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.console.substr(0, run.console.find('\n')), c.shown);
        EXPECT_EQ(test_zone_data(test_source_zone), c.tagged);
    }
}

// Holds ESC once the console asks for it.
void press_esc_when_asked(MachineStub& stub, int, int) {
    // ESC goes down after the text is on the console, so a wait placed before the message would
    // not be satisfied by it.
    if (stub.console.find("[ESC]") != std::string::npos) stub.held.insert({7, 3});
}

TEST(ErrorReport, NoRoomForTheTag) {
    MachineStub stub;
    stub.held = {{10, 6}};
    stub.on_key_test = press_esc_when_asked;
    // The tag takes four bytes and the store has three to spare, so accepting with F1 must fail
    // and leave the source whole.
    front_end_load(prnt_source, 3);
    FrontEndRun run = front_end_tokenize(stub);
    ASSERT_TRUE(run.ended);
    // 27 is the length of the newline and the 26 characters after it, so this compares the very
    // end of the console.
    EXPECT_EQ(run.console.substr(run.console.size() - prompt.size() - 27),
              prompt + "\nI can't add the tag  [ESC]");
    EXPECT_EQ(test_zone_data(test_source_zone), prnt_source);
    EXPECT_FALSE(test_zone_exists(temporary_zone_name));
}

TEST(ErrorReport, ALargestZoneIsNotCutByTheTag) {
    // Size 65535: four more bytes do not fit in a zone's size word.
    std::string source = "VUK:%a" + std::string(65511 - 6, ' ');
    MachineStub stub;
    stub.held = {{10, 6}};
    stub.on_key_test = press_esc_when_asked;
    // The default 4096 spare bytes would hold the tag, so the refusal comes from the zone's size:
    // 65511 bytes of data and 24 of overhead already make 65535.
    front_end_load(source);
    FrontEndRun run = front_end_tokenize(stub);
    ASSERT_TRUE(run.ended);
    EXPECT_NE(run.console.find("I can't add the tag  [ESC]"), std::string::npos);
    EXPECT_EQ(test_zone_data(test_source_zone), source);
}

TEST(ErrorReport, FatalReportWaitsForEsc) {
    MachineStub stub;
    front_end_load(prnt_source);
    // ESC is held from the 50th key test on, so the report has to keep polling; the count checked
    // below shows that it did.
    stub.on_key_test = [](MachineStub& s, int, int) {
        if (s.key_tests == 50) s.held.insert({7, 3});
    };
    std::string diagnostic;
    static std::string* sink = &diagnostic;
    // A static is initialized once per process. This assignment aims it at the current local
    // string when the test is repeated.
    sink = &diagnostic;
    machine.diagnostic = [](const char* line) { *sink = line; };
    try {
        report_fatal(source_name, "No input file");
        FAIL() << "report_fatal returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_GE(stub.key_tests, 50);
    // A fatal report concerns no source line, so there is no line number and no F1/F6 prompt, just
    // the wait for ESC.
    EXPECT_EQ(stub.console, "ERROR: PROG No input file\n[ESC]");
    EXPECT_EQ(diagnostic, "PROG: error: PROG No input file");
    EXPECT_FALSE(test_zone_exists(temporary_zone_name));
}

TEST(ErrorReport, LineOfATokenImagePosition) {
    MachineStub stub;
    stub.held = {{10, 1}};
    using Bytes = std::vector<uint8_t>;
    const Bytes plain = {35, 0, 0, 255, 35, 3, 255, 35, 1};
    // $S="A<255>" on line 2: the byte 255 inside the literal ends no line.
    const Bytes literal = {35, 0, 0, 255, 36, 0, 61, 34, 65, 255, 34, 255, 35, 3};
    // %<index 34>=.1 on line 2, then "#FNCT" with its line end: neither the
    // index 34 nor the FNCT line without an index hides a 255.
    const Bytes operands = {35, 0, 0, 255, 37, 34, 61, 46, 1, 255, 35, 0, 255, 35, 1};
    struct Case {
        const Bytes* image;
        uint16_t position;
        const char* error;
    };
    const Case cases[] = {
        {&plain, 0, "ERROR 1: HALT x"},     {&plain, 3, "ERROR 1: HALT x"},
        {&plain, 4, "ERROR 2: HALT x"},     {&plain, 8, "ERROR 3: HALT x"},
        {&plain, 60000, "ERROR 3: HALT x"},  // bounded by the image's room
        {&literal, 10, "ERROR 2: HALT x"},  {&literal, 12, "ERROR 3: HALT x"},
        {&operands, 13, "ERROR 4: HALT x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bytes_text(*c.image) + "at " + std::to_string(c.position));
        // Loaded again for each case because a report removes the temporary zone that token_image
        // points into. The 47-byte source gives an image zone of 47 bytes, enough for the longest
        // image here, 15 bytes.
        front_end_load(prnt_source + std::string(20, ' '));
        std::memcpy(token_image, c.image->data(), c.image->size());
        // One stub serves the whole table, so an old ERROR line would otherwise be found first.
        stub.console.clear();
        EXPECT_THROW(report_error_at(c.position, "HALT", "x"), ProgramExit);
        EXPECT_EQ(stub.console.substr(stub.console.find("ERROR"), std::strlen(c.error)), c.error);
    }
}

TEST(ErrorReport, FetchSourceLine) {
    front_end_load("VUK:\r\nAB\rCD");
    // Room for 40 characters and the terminator.
    char buffer[41];
    const char* lines[] = {"", "VUK:", "", "AB", "CD", ""};
    for (uint16_t line = 1; line <= 5; ++line) {
        fetch_source_line(line, buffer);
        EXPECT_STREQ(buffer, lines[line]) << "line " << line;
    }
}
}  // namespace
