#include "runner/vukrun.h"

#include <cstdio>
#include <cstring>

#include "interp/exec.h"
#include "lang/error_report.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/zone.h"
#include "runner/banner.h"
#include "runner/command_line.h"

namespace {

constexpr uint16_t save_zone_size = 123;  // 33 slots of 3 bytes + 24
constexpr uint16_t zone_type_text = 1;

// Starts the return program from the first of drives L to Q that holds it.
void start_return_program(const char* program) {
    for (char drive = 'L'; drive <= 'Q'; ++drive) {
        char command[160];
        std::snprintf(command, sizeof command, "%c:\\%s", drive, program);
        exec_command_line(command);
    }
}

}  // namespace

void save_zone_name(const char* source, char* name) {
    name[0] = '~';
    std::size_t length = std::strlen(source);
    if (length > 7) length = 7;
    std::memcpy(name + 1, source, length);
    name[1 + length] = '\0';
}

void vukrun(int argc, const char* const* argv) {
    system_interrupts_enable(0);
    grey_mode(1);

    const char* argument = argc >= 2 ? argv[1] : "";
    std::strncpy(source_name, argument, 8);
    source_name[8] = '\0';

    tick_hook_install();

    char save_name[9];
    save_zone_name(source_name, save_name);
    ZoneDesc desc;
    // Without an argument there is no program and nothing is created.
    if (source_name[0] != '\0' && zone_find(zone_type_text, save_name, &desc) == -1) {
        zone_change(zone_type_text, save_name, save_zone_size, ZONE_CREATE);
    }

    ZoneDesc source;
    if (source_name[0] == '\0' || zone_find(zone_type_text, source_name, &source) == -1) {
        report_fatal(source_name, "No input file");
    }

    if (zone_find(zone_type_text, temporary_zone_name, &desc) != -1) {
        zone_change(zone_type_text, temporary_zone_name, 0, ZONE_DELETE);
    }
    zone_change(zone_type_text, temporary_zone_name, source.size, ZONE_CREATE);

    ZoneDesc temporary;
    if (zone_find(zone_type_text, temporary_zone_name, &temporary) == -1) {
        report_fatal("Out of RAM memory", "");
    }
    token_image = zone_data(temporary);
    source_length = static_cast<uint16_t>(source.size - zone_overhead_type1);

    zone_find(zone_type_text, source_name, &source);
    source_text = zone_data(source);

    ZoneDesc save;
    if (zone_find(zone_type_text, save_name, &save) == -1) {
        report_fatal("Out of RAM memory", "");
    }
    zone_set_tag(&save, "vuksave");
    save_area = zone_data(save);

    banner_draw();

    tokenize(source_length, &token_length);
    index_functions(token_length);

    screen_clear();
    screen_show();

    run_program();

    if (argc < 3) return;
    start_return_program(argv[2]);
}
