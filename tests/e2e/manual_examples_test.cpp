// Runs every example program of the language manual, docs/language.md.
//
// An example is a fenced block ```vuk holding a whole program (with its VUK:
// line). The next fenced block ```expect, when it comes before the next
// example, says what must hold after the run; text may stand between the
// two. An example is named after the nearest heading above it.
//
// Each example gets a fresh RAM image in a temporary folder: the program is
// stored with the real tool (`vuk put ZONE program.vuk`), run headless with
// `vukrun ZONE`, and then checked. Lines of an expect block:
//
//   zone NAME                 keep the program in zone NAME (default EXAMPLE)
//   runs N                    run it N times in a row (default 1)
//   keys: STEP                one line of the key script (VUK_KEYS), in order
//   slot K = V                save slot K holds V ('>' and '<' compare);
//                             read with `vuk get ~ZONE7 --raw`, slot K being
//                             bytes 3K..3K+2: sign (0 positive), magnitude
//                             high byte, low byte
//   bytes K = S H L           the three raw bytes of save slot K
//   error LINE: TEXT          standard output holds the report line
//                             "ERROR LINE: FIRST SECOND" (runs of spaces
//                             compare as one); the prompt is answered with
//                             "tap F6" unless the last key step taps F1/F6
//   line N = TEXT             line N of the zone's text after the last run
//   pixel X Y = L             grey level 0..4 of a pixel of the last frame
//                             shown (VUK_SCREEN_TEXT)
//   area X1 Y1 X2 Y2 = L      every pixel of the rectangle has level L
//   area X1 Y1 X2 Y2 has L    at least one pixel of it has level L
//   same X1 Y1 X2 Y2 as X Y   it equals the same-sized rectangle at (X, Y)
//
// Every run must end with exit status 0 (3 would be the time limit), and,
// without an "error" line, without an error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

const char* const manual_path = VUK_SOURCE_DIR "/docs/language.md";

struct Example {
    std::string name;     // test name: the heading, made an identifier
    std::string heading;  // the heading as written
    int doc_line = 0;     // line of the ```vuk fence in the manual
    std::string program;
    std::vector<std::string> expect;
};

struct SlotCheck {
    int slot = 0;
    char compare = '=';
    int value = 0;
    std::string text;
};

struct BytesCheck {
    int slot = 0;
    int bytes[3] = {};
    std::string text;
};

struct LineCheck {
    int line = 0;
    std::string want;
    std::string text;
};

struct ScreenCheck {
    enum Kind { ALL, HAS, SAME } kind = ALL;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int level = 0;
    int to_x = 0, to_y = 0;  // SAME: top-left corner of the other rectangle
    std::string text;
};

struct Plan {
    std::string zone = "EXAMPLE";
    int runs = 1;
    std::vector<std::string> keys;
    bool error = false;
    std::string error_report;  // "ERROR N: ..." with single spaces
    std::vector<SlotCheck> slots;
    std::vector<BytesCheck> bytes;
    std::vector<LineCheck> lines;
    std::vector<ScreenCheck> screen;
};

std::string trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Runs of spaces become one space; no space at either end.
std::string single_spaced(const std::string& text) {
    std::string out;
    for (char c : trim(text)) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool parse_int(const std::string& text, int* value) {
    if (text.empty() || text.size() > 7) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    }
    *value = std::stoi(text);
    return true;
}

bool parse_ints(const std::vector<std::string>& words, size_t from, size_t count, int* out) {
    if (words.size() < from + count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!parse_int(words[from + i], &out[i])) return false;
    }
    return true;
}

bool on_screen(int x, int y) {
    return x >= 0 && x < 128 && y >= 0 && y < 64;
}

bool parse_screen_check(const std::vector<std::string>& w, const std::string& line,
                        ScreenCheck* check) {
    int v[6] = {};
    check->text = line;
    if (w[0] == "pixel" && w.size() == 5 && w[3] == "=" && parse_ints(w, 1, 2, v) &&
        parse_int(w[4], &check->level)) {
        check->x1 = check->x2 = v[0];
        check->y1 = check->y2 = v[1];
        check->kind = ScreenCheck::ALL;
    } else if (w[0] == "area" && w.size() == 7 && (w[5] == "=" || w[5] == "has") &&
               parse_ints(w, 1, 4, v) && parse_int(w[6], &check->level)) {
        check->x1 = v[0], check->y1 = v[1], check->x2 = v[2], check->y2 = v[3];
        check->kind = w[5] == "=" ? ScreenCheck::ALL : ScreenCheck::HAS;
    } else if (w[0] == "same" && w.size() == 8 && w[5] == "as" && parse_ints(w, 1, 4, v) &&
               parse_ints(w, 6, 2, v + 4)) {
        check->x1 = v[0], check->y1 = v[1], check->x2 = v[2], check->y2 = v[3];
        check->to_x = v[4], check->to_y = v[5];
        check->kind = ScreenCheck::SAME;
        int far_x = check->to_x + check->x2 - check->x1;
        int far_y = check->to_y + check->y2 - check->y1;
        if (!on_screen(check->to_x, check->to_y) || !on_screen(far_x, far_y)) return false;
    } else {
        return false;
    }
    return on_screen(check->x1, check->y1) && on_screen(check->x2, check->y2) &&
           check->x1 <= check->x2 && check->y1 <= check->y2 && check->level >= 0 &&
           check->level <= 4;
}

// One expect line into the plan; false when it is not understood.
bool parse_expect_line(const std::string& raw, Plan* plan) {
    std::string line = trim(raw);
    if (line.empty()) return true;
    std::vector<std::string> w = words_of(line);
    if (line.rfind("keys:", 0) == 0) {
        std::string step = trim(line.substr(5));
        plan->keys.push_back(step);
        return !step.empty();
    }
    if (line.rfind("error ", 0) == 0) {
        size_t colon = line.find(':');
        int number = 0;
        if (colon == std::string::npos || !parse_int(trim(line.substr(6, colon - 6)), &number))
            return false;
        plan->error = true;
        plan->error_report = single_spaced("ERROR " + line.substr(6));
        return true;
    }
    if (w[0] == "line" && w.size() >= 3 && w[2] == "=") {
        LineCheck check;
        size_t at = line.find('=');
        check.want = trim(line.substr(at + 1));
        check.text = line;
        plan->lines.push_back(check);
        return parse_int(w[1], &plan->lines.back().line) && plan->lines.back().line > 0;
    }
    if (w[0] == "zone" && w.size() == 2) {
        plan->zone = w[1];
        return w[1].size() <= 8;
    }
    if (w[0] == "runs" && w.size() == 2) return parse_int(w[1], &plan->runs) && plan->runs > 0;
    if (w[0] == "slot" && w.size() == 4 && w[2].size() == 1 &&
        std::string("=<>").find(w[2][0]) != std::string::npos) {
        SlotCheck check;
        check.compare = w[2][0];
        check.text = line;
        if (!parse_int(w[1], &check.slot) || !parse_int(w[3], &check.value)) return false;
        plan->slots.push_back(check);
        return check.slot >= 0 && check.slot <= 32;
    }
    if (w[0] == "bytes" && w.size() == 6 && w[2] == "=") {
        BytesCheck check;
        check.text = line;
        if (!parse_int(w[1], &check.slot) || !parse_ints(w, 3, 3, check.bytes)) return false;
        plan->bytes.push_back(check);
        return check.slot >= 0 && check.slot <= 32;
    }
    ScreenCheck screen;
    if (parse_screen_check(w, line, &screen)) {
        plan->screen.push_back(screen);
        return true;
    }
    return false;
}

bool parse_plan(const Example& example, Plan* plan, std::string* problem) {
    for (const std::string& line : example.expect) {
        if (!parse_expect_line(line, plan)) {
            *problem = "expect line not understood: " + line;
            return false;
        }
    }
    return true;
}

std::string identifier_of(const std::string& heading) {
    std::string name;
    for (char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "Example" : name;
}

// The examples of the manual in order; problems with its layout go to
// *problems, one a line.
std::vector<Example> load_examples(std::string* problems) {
    std::istringstream in(read_file(manual_path));
    std::vector<Example> examples;
    std::string heading = "Manual";
    std::string fence;  // info string of the open fence; empty outside
    bool open = false;
    bool expect_taken = true;  // the last example already has its expect block
    int number = 0;
    std::map<std::string, int> seen;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!open && line.rfind("```", 0) == 0) {
            open = true;
            fence = trim(line.substr(3));
            if (fence == "vuk") {
                Example example;
                example.heading = heading;
                example.doc_line = number;
                std::string name = identifier_of(heading);
                int count = ++seen[name];
                example.name = count == 1 ? name : name + "_" + std::to_string(count);
                examples.push_back(example);
                expect_taken = false;
            } else if (fence == "expect") {
                if (examples.empty() || expect_taken) {
                    *problems +=
                        "line " + std::to_string(number) + ": expect block without a program\n";
                }
                expect_taken = true;
            }
            continue;
        }
        if (open && line.rfind("```", 0) == 0) {
            open = false;
            continue;
        }
        if (open) {
            if (fence == "vuk") examples.back().program += line + "\n";
            if (fence == "expect" && !examples.empty()) examples.back().expect.push_back(line);
            continue;
        }
        if (line.rfind("#", 0) == 0) {
            size_t text = line.find_first_not_of('#');
            if (text != std::string::npos && line[text] == ' ') heading = trim(line.substr(text));
        }
    }
    if (open) *problems += "the manual ends inside a fenced block\n";
    return examples;
}

// Test listings name an example by its heading rather than by its bytes.
void PrintTo(const Example& example, std::ostream* out) {
    *out << '"' << example.heading << "\" (docs/language.md line " << example.doc_line << ")";
}

std::vector<Example> manual_examples() {
    std::string problems;
    return load_examples(&problems);
}

std::string describe(const Example& example) {
    std::string text = "manual example \"" + example.heading + "\" (docs/language.md line " +
                       std::to_string(example.doc_line) + "):\n" + example.program;
    if (!example.expect.empty()) {
        text += "expect:\n";
        for (const std::string& line : example.expect) text += "  " + line + "\n";
    }
    return text;
}

// The key script: the example's steps, and an answer to the error prompt.
std::string key_script(const Plan& plan) {
    std::vector<std::string> steps = plan.keys;
    if (plan.error) {
        std::vector<std::string> last =
            steps.empty() ? std::vector<std::string>{} : words_of(steps.back());
        bool answered =
            last.size() == 2 && last[0] == "tap" && (last[1] == "F1" || last[1] == "F6");
        if (!answered) steps.push_back("tap F6");
    }
    std::string script;
    for (const std::string& step : steps) script += step + "\n";
    return script;
}

// "ERROR N: ..." lines of the console output, single-spaced.
std::vector<std::string> report_lines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("ERROR ");
        if (at != std::string::npos) found.push_back(single_spaced(line.substr(at)));
    }
    return found;
}

int slot_value(const std::string& save, int slot) {
    auto byte = [&](int i) { return static_cast<unsigned char>(save[3 * slot + i]); };
    int magnitude = byte(1) * 256 + byte(2);
    int value = byte(0) == 0 ? magnitude : -magnitude;
    return static_cast<int16_t>(value);
}

void check_slots(const Plan& plan, const std::map<std::string, std::string>& env) {
    if (plan.slots.empty() && plan.bytes.empty()) return;
    std::string save_zone = "~" + plan.zone.substr(0, 7);
    RunResult get = run_program({"vuk", "get", save_zone, "-", "--raw"}, env);
    ASSERT_EQ(get.status, 0) << "vuk get " << save_zone << " failed: " << get.err;
    ASSERT_GE(get.out.size(), 99u) << "save zone " << save_zone << " holds " << get.out.size()
                                   << " bytes, not the 99 of 33 slots";
    for (const SlotCheck& check : plan.slots) {
        int value = slot_value(get.out, check.slot);
        bool holds = check.compare == '='   ? value == check.value
                     : check.compare == '<' ? value < check.value
                                            : value > check.value;
        EXPECT_TRUE(holds) << check.text << ": the slot holds " << value;
    }
    for (const BytesCheck& check : plan.bytes) {
        for (int i = 0; i < 3; ++i) {
            int got = static_cast<unsigned char>(get.out[3 * check.slot + i]);
            EXPECT_EQ(got, check.bytes[i]) << check.text << ": byte " << i << " of the slot";
        }
    }
}

void check_lines(const Plan& plan, const std::map<std::string, std::string>& env) {
    if (plan.lines.empty()) return;
    RunResult get = run_program({"vuk", "get", plan.zone, "-"}, env);
    ASSERT_EQ(get.status, 0) << "vuk get " << plan.zone << " failed: " << get.err;
    std::vector<std::string> text;
    std::istringstream in(get.out);
    for (std::string line; std::getline(in, line);) text.push_back(line);
    for (const LineCheck& check : plan.lines) {
        std::string got = check.line <= static_cast<int>(text.size()) ? text[check.line - 1] : "";
        EXPECT_EQ(got, check.want) << check.text << "\nzone text:\n" << get.out;
    }
}

void check_screen(const Plan& plan, const std::string& capture_path) {
    if (plan.screen.empty()) return;
    ASSERT_TRUE(file_exists(capture_path)) << "no frame was shown";
    std::vector<std::string> rows;
    std::istringstream in(read_file(capture_path));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 64u) << "the screen capture is not 64 rows";
    for (const std::string& row : rows) ASSERT_EQ(row.size(), 128u) << "a capture row: " << row;
    auto level = [&](int x, int y) { return rows[y][x] - '0'; };
    for (const ScreenCheck& check : plan.screen) {
        std::string wrong;
        bool any = false;
        for (int y = check.y1; y <= check.y2; ++y) {
            for (int x = check.x1; x <= check.x2; ++x) {
                int got = level(x, y);
                int want = check.kind == ScreenCheck::SAME
                               ? level(check.to_x + x - check.x1, check.to_y + y - check.y1)
                               : check.level;
                if (got == want) any = true;
                if (got != want && wrong.empty()) {
                    wrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") has level " +
                            std::to_string(got) + ", not " + std::to_string(want);
                }
            }
        }
        bool holds = check.kind == ScreenCheck::HAS ? any : wrong.empty();
        std::string region;
        for (int y = check.y1; y <= check.y2; ++y) {
            region += "  " + rows[y].substr(check.x1, check.x2 - check.x1 + 1) + "\n";
        }
        EXPECT_TRUE(holds) << check.text << ": "
                           << (check.kind == ScreenCheck::HAS ? "no such pixel" : wrong)
                           << "\ncaptured rectangle:\n"
                           << region;
    }
}

class ManualExample : public ::testing::TestWithParam<Example> {};

TEST_P(ManualExample, RunsAsDescribed) {
    const Example& example = GetParam();
    SCOPED_TRACE(describe(example));
    Plan plan;
    std::string problem;
    ASSERT_TRUE(parse_plan(example, &plan, &problem)) << problem;

    TempDir dir;
    std::map<std::string, std::string> env = {{"VUK_RAM", dir.file("ram.img")}};
    write_file(dir.file("program.vuk"), example.program);
    RunResult put = run_program({"vuk", "put", plan.zone, dir.file("program.vuk")}, env);
    ASSERT_EQ(put.status, 0) << "vuk put failed (is vuk built?): " << put.err;

    std::map<std::string, std::string> run_env = env;
    run_env["VUK_SCREEN_TEXT"] = dir.file("screen.txt");
    run_env["VUK_TIMEOUT_MS"] = "120000";
    std::string script = key_script(plan);
    if (!script.empty()) {
        write_file(dir.file("keys.txt"), script);
        run_env["VUK_KEYS"] = dir.file("keys.txt");
    }
    RunResult run;
    for (int i = 0; i < plan.runs; ++i) {
        run = run_program({"vukrun", plan.zone}, run_env);
        ASSERT_EQ(run.status, 0) << "run " << i + 1 << " ended with status " << run.status
                                 << (run.status == 3 ? " (time limit)" : "")
                                 << (run.status == 127 ? " (is vukrun built?)" : "")
                                 << "\nstdout:\n"
                                 << run.out << "\nstderr:\n"
                                 << run.err;
        std::vector<std::string> reports = report_lines(run.out);
        if (plan.error) {
            bool found =
                std::find(reports.begin(), reports.end(), plan.error_report) != reports.end();
            EXPECT_TRUE(found) << "expected the report line \"" << plan.error_report
                               << "\"; stdout:\n"
                               << run.out;
        } else {
            EXPECT_TRUE(reports.empty()) << "unexpected error report; stdout:\n" << run.out;
        }
    }
    check_slots(plan, env);
    check_lines(plan, env);
    check_screen(plan, dir.file("screen.txt"));
    // vuk check reports nothing the run does not: each error it finds is
    // the run's diagnostic (after the names, the zone's and the file's).
    RunResult check = run_program({"vuk", "check", dir.file("program.vuk")}, env);
    for (const std::string& line : text_lines(check.err)) {
        if (line.find(": error: ") == std::string::npos) continue;
        std::string place = line.substr(line.find(':'));
        EXPECT_NE(run.err.find(plan.zone + place), std::string::npos)
            << "vuk check found what the run did not: " << line << "\nrun's stderr:\n"
            << run.err;
    }
    if (check.status != 0) {
        EXPECT_TRUE(plan.error) << "vuk check refused an example that runs clean:\n" << check.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Manual, ManualExample, ::testing::ValuesIn(manual_examples()),
                         [](const ::testing::TestParamInfo<Example>& param) {
                             return param.param.name;
                         });

// The manual is there, its examples are found, and every expect line is one
// the runner above understands.
TEST(ManualLayout, ExamplesAndExpectBlocksAreWellFormed) {
    ASSERT_TRUE(file_exists(manual_path)) << manual_path;
    std::string problems;
    std::vector<Example> examples = load_examples(&problems);
    EXPECT_EQ(problems, "");
    EXPECT_FALSE(examples.empty()) << "no ```vuk blocks found in " << manual_path;
    for (const Example& example : examples) {
        SCOPED_TRACE(describe(example));
        EXPECT_EQ(example.program.rfind("VUK:", 0), 0u) << "an example must be a whole program";
        Plan plan;
        std::string problem;
        EXPECT_TRUE(parse_plan(example, &plan, &problem)) << problem;
    }
}

}  // namespace
