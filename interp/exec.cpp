#include "interp/exec.h"

#include <string_view>

#include "interp/assign.h"
#include "interp/decoded.h"
#include "interp/error_texts.h"
#include "interp/expr.h"
#include "interp/graphics.h"
#include "interp/image_read.h"
#include "interp/input.h"
#include "interp/save_slots.h"
#include "interp/vars.h"
#include "lang/commands.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"

uint16_t exec_pos = 0;
uint16_t current_function = 0;

namespace {

using CommandHandler = void (*)(uint16_t& pos, uint8_t command);

// Command numbers that never run: FNCT (execution must not reach a function
// header) and the DATA section keywords (consumed by the tokenizer).
[[noreturn]] void cmd_bad(uint16_t& pos, uint8_t command) {
    interp_error(pos, command_keyword(command), TEXT_INTERPRETER_SYNTAX);
}

void cmd_fend(uint16_t& pos, uint8_t) {
    const FunctionEntry& entry = functions[current_function];
    if (entry.return_pos == NO_CALLER) {
        set_stop_flag();
        return;
    }
    pos = entry.return_pos;
    current_function = entry.caller;
}

// A call of a function that has no FNCT line in the image (a FRUN without a
// name, or a name declared only inside a string literal) is refused rather
// than sent to position 0 or past the function table.
void cmd_frun(uint16_t& pos, uint8_t) {
    uint8_t f = image_byte(pos);
    if (f >= function_capacity || functions[f].body_start == 0) {
        interp_error(pos, "FRUN", TEXT_NO_FUNCTION);
    }
    image_skip(pos);
    uint16_t caller = current_function;
    current_function = f;
    functions[f].return_pos = pos;
    functions[f].caller = caller;
    pos = functions[f].body_start;
}

void cmd_halt(uint16_t&, uint8_t) {
    set_stop_flag();
}

void cmd_fgob(uint16_t& pos, uint8_t) {
    pos = functions[current_function].body_start;
}

void cmd_iiff(uint16_t& pos, uint8_t command) {
    if (eval_condition_list(pos, command)) return;
    skip_line(pos);
    skip_line(pos);
}

struct CommandEntry {
    Command number;
    CommandHandler handler;
};

// Command number -> handler, one entry a row of lang/command_list.h.
constexpr CommandEntry command_table[] = {
#define VUK_COMMAND(keyword, executor, ...) {CMD_##keyword, executor},
#include "lang/command_list.h"
};

static_assert(sizeof command_table / sizeof command_table[0] == keyword_commands,
              "one handler per command number that reaches the image");

// The executors by name, for the check below (older compilers cannot
// compare two functions' addresses at compile time).
constexpr std::string_view executor_names[] = {
#define VUK_COMMAND(keyword, executor, ...) #executor,
#include "lang/command_list.h"
};

// The keywords that never run, and only they, have the handler that says so.
constexpr bool command_table_in_step() {
    for (int k = 0; k < keyword_commands; ++k) {
        if (command_table[k].number != k) return false;
        if ((command_info[k].flow == FLOW_NEVER) != (executor_names[k] == "cmd_bad")) {
            return false;
        }
    }
    return true;
}
static_assert(command_table_in_step(),
              "command_table entry k must be command k; cmd_bad for the keywords that never run");

void dispatch_statement(uint16_t& pos) {
    uint8_t lead = image_byte(pos);
    switch (lead) {
        case '#':
            execute_command(pos);
            break;
        case '%':
            assign_int(pos);
            break;
        case '@':
            assign_array(pos);
            break;
        case '^':
            assign_sprite(pos);
            break;
        case '$':
            assign_string(pos);
            break;
        case TOKEN_LINE_END:
            image_skip(pos);
            break;
        default:
            interp_error(pos, stray_byte_text(lead), TEXT_SYNTAX);
    }
}

// Control that leaves the image (a last function without FEND, FGOB or
// HALT) is reported on the last line instead of reading on.
[[noreturn]] void report_past_end() {
    interp_error(token_length, "FEND", "The program ran past its last line. Probably no #FEND.");
}

void start_run() {
    key_position_table_fill();
    vars_reset();
    graphics_reset();
    exec_pos = functions[main_function].body_start;
    functions[main_function].return_pos = NO_CALLER;
    current_function = main_function;
    random_seed(static_cast<uint16_t>(machine_time_of_day()));
    stop_flag = 0;
    // A MAIN named only inside a string literal has no body in the image.
    if (exec_pos == 0) interp_error(0, "", "There is no MAIN function!");
}

void end_run() {
    arrays_release();
    temporary_zone_delete();
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
    key_buffer_discard();
}

}  // namespace

const char* stray_byte_text(uint8_t b) {
    static char text[2];
    if (b <= 9) {
        text[0] = static_cast<char>('0' + b);
    } else if (b < 32 || b == 127 || (b >= 128 && b < 160)) {
        text[0] = '?';
    } else {
        text[0] = static_cast<char>(b);
    }
    text[1] = 0;
    return text;
}

void set_stop_flag() {
    stop_flag = 1;
}

void skip_line(uint16_t& pos) {
    while (pos < token_length) {
        if (token_image[pos++] == TOKEN_LINE_END) return;
    }
}

void execute_command(uint16_t& pos) {
    image_skip(pos);  // '#'
    if (stop_flag != 0) return;
    uint8_t command = image_take(pos);
    if (command >= keyword_commands) cmd_bad(pos, command);
    command_table[command].handler(pos, command);
}

void interp_state_reset() {
    exec_pos = 0;
    current_function = 0;
    vars_reset();
    graphics_reset();
    input_reset();
}

// While the host's budget covers them, statements run as operations of the
// decoded form and their safe points are handed over in one call; the
// statement the form leaves to the byte loop, or that the budget does not
// cover, runs here with its own safe point, where ticks, key tests and the
// time limit fall.
void run_program() {
    start_run();
    decoded_reset();
    while (stop_flag == 0) {
        uint32_t budget = machine_statement_budget();
        if (budget != 0) {
            uint32_t passed = decoded_run(exec_pos, current_function, budget);
            if (passed != 0) {
                machine_statements_passed(passed);
                continue;
            }
        }
        if (exec_pos >= token_length) report_past_end();
        dispatch_statement(exec_pos);
        machine_safe_point(SAFE_POINT_STATEMENT);
    }
    end_run();
}
