/*
 * Turns an error into a console report and an editor diagnostic, then ends the process. A token
 * image position is first converted to a line and a source offset, and the offset waits in
 * pending_pos until report_error picks it up. The machine is given back before anything is
 * printed, and both kinds of report finish in end_program. A report with a line can also write a
 * tag into the source zone.
 */
#include "lang/error_report.h"

#include <cstdio>
#include <cstring>

#include "lang/char_codes.h"
#include "lang/diagnostic.h"
#include "lang/run_state.h"
#include "lang/token_image.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace {
constexpr uint32_t zone_size_max = 65535;
constexpr uint32_t err_tag_bytes = 4;

const char* text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Control bytes (and the C1 range) become '?'.
void make_printable(char* text) {
    for (; *text != 0; ++text) {
        // Where char is signed, a byte such as 200 would be negative and pass as less than 32
        // without this cast.
        uint8_t c = static_cast<uint8_t>(*text);
        if (c < 32 || c == 127 || (c >= 128 && c < 160)) *text = '?';
    }
}

void give_back_machine() {
    grey_mode(0);
    system_interrupts_enable(1);
    tick_hook_remove();
}

void wait_for_esc() {
    while (key_test(KEY_ESC.row, KEY_ESC.column) == 0) {
    }
}

[[noreturn]] void end_program() {
    temporary_zone_delete();
    key_buffer_discard();
    machine_exit(error_exit_status);
}

// The fault position that report_error_at found for report_error.
uint32_t pending_pos = SOURCE_POS_NONE;

// Offset of the first byte of line `line` in text (length when the text has
// fewer line ends).
uint32_t line_start(const uint8_t* text, uint32_t length, uint16_t line) {
    uint32_t ends = 0;
    uint32_t pos = 0;
    while (pos < length && ends + 1 < line) {
        if (is_line_end(text[pos])) ++ends;
        ++pos;
    }
    return ends + 1 >= line ? pos : length;
}
}  // namespace

void fetch_source_line(uint16_t line, char* buffer) {
    uint32_t length = source_text != nullptr ? source_length : 0;
    uint32_t pos = line_start(source_text, length, line);
    int copied = 0;
    while (pos < length && copied < source_line_shown && !is_line_end(source_text[pos])) {
        buffer[copied++] = static_cast<char>(source_text[pos++]);
    }
    buffer[copied] = 0;
}

void insert_err_tag(uint16_t line) {
    ZoneDesc desc;
    if (zone_find(zone_type_text, source_name, &desc) < 0) return;
    uint32_t old_length = desc.data_length;
    // Starting at -2 sends a zone too large to grow, whose resize is skipped, down the same path
    // as a full store.
    int16_t result = -2;
    // Tested before the cast to 16 bits: a size of 65533 plus 4 would wrap to 1.
    if (desc.size + err_tag_bytes <= zone_size_max) {
        result =
            zone_change(zone_type_text, source_name,
                        static_cast<uint16_t>(desc.size + err_tag_bytes), ZONE_CREATE_OR_RESIZE);
    }
    if (result == -2) {
        machine_console_write("\nI can't add the tag  [ESC]");
        wait_for_esc();
        end_program();
    }
    // The zone is looked up again because desc still describes it as it was before the resize.
    if (result != 0 || zone_find(zone_type_text, source_name, &desc) < 0) return;
    if (desc.data_length < old_length + err_tag_bytes) return;
    uint8_t* text = zone_data(desc);
    uint32_t start = line_start(text, old_length, line);
    if (start == 0 && old_length >= 4 && std::memcmp(text, "VUK:", 4) == 0) start = 4;
    // The ranges can overlap, hence memmove. For a line past the end, start equals old_length, so
    // nothing moves and the tag is appended.
    std::memmove(text + start + err_tag_bytes, text + start, old_length - start);
    std::memcpy(text + start, "ERR:", err_tag_bytes);
}

void report_error(const char* first_text, const char* second_text, uint16_t line) {
    const char* first = text_or_empty(first_text);
    const char* second = text_or_empty(second_text);
    give_back_machine();
    machine_console_clear();
    char shown[source_line_shown + 1];
    fetch_source_line(line, shown);
    make_printable(shown);
    machine_console_printf("%s\n", shown);
    machine_console_printf("ERROR %u: %s %s\n", static_cast<unsigned>(line), first, second);
    // An offset left by report_error_at wins over the tokenizer's own, and is cleared once taken.
    uint32_t pos = pending_pos != SOURCE_POS_NONE ? pending_pos : front_end_pos;
    pending_pos = SOURCE_POS_NONE;
    diagnostic_emit(line == 0 ? 1 : line, pos, first, second);
    machine_console_write("Insert \"ERR:\" tag at\nerror? Y(F1)/N(F6)");
    for (;;) {
        if (key_test(KEY_F1.row, KEY_F1.column) != 0) {
            insert_err_tag(line);
            break;
        }
        if (key_test(KEY_F6.row, KEY_F6.column) != 0) break;
    }
    end_program();
}

void report_error_at(uint16_t token_position, const char* first_text, const char* second_text) {
    // The 255 bytes that end lines, walking element by element: a 255 among
    // the bytes of a string literal ends none.
    uint32_t end = token_position < source_length ? token_position : source_length;
    uint16_t line = 1;
    for (uint32_t pos = 0; token_image != nullptr && pos < end;
         pos += token_element_bytes(token_image, pos, source_length)) {
        if (token_image[pos] == TOKEN_LINE_END) ++line;
    }
    // At or past source_length no origin is looked up, and report_error falls back to
    // front_end_pos.
    if (token_image != nullptr && token_position < source_length) {
        pending_pos = token_origin[token_position];
    }
    report_error(first_text, second_text, line);
}

void report_fatal(const char* first_text, const char* second_text) {
    const char* first = text_or_empty(first_text);
    const char* second = text_or_empty(second_text);
    give_back_machine();
    machine_console_clear();
    machine_console_printf("ERROR: %s %s\n[ESC]", first, second);
    diagnostic_emit(0, SOURCE_POS_NONE, first, second);
    wait_for_esc();
    end_program();
}
