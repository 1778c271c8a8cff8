#include "runner/vukrun.h"

#include <cstdio>
#include <cstring>

#include "interp/exec.h"
#include "interp/save_slots.h"
#include "lang/diagnostic.h"
#include "lang/error_report.h"
#include "lang/run_state.h"
#include "lang/tokenizer.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/machine.h"
#include "platform/zone.h"
#include "runner/banner.h"
#include "runner/command_line.h"
#include "runner/program_keys.h"

namespace {

// A save zone named like the temporary zone (a source "VUKTMP~...") or like
// the source itself ("~~~~~~~~") would take the slots into the token image or
// the program's text; such a run has no save zone.
bool save_zone_allowed(const char* save_name) {
    return std::strcmp(save_name, temporary_zone_name) != 0 &&
           std::strcmp(save_name, source_name) != 0;
}

// Creates the save zone when it is missing. One of that name too small for
// the 33 slots grows to their size, its bytes kept, so that no slot lies
// outside it. The result is examined when the zone is looked up for the run.
void prepare_save_zone(const char* save_name) {
    ZoneDesc desc;
    int32_t size = zone_find(zone_type_text, save_name, &desc);
    if (size == -1) {
        zone_change(zone_type_text, save_name, save_zone_size, ZONE_CREATE);
    } else if (size < save_zone_size) {
        zone_change(zone_type_text, save_name, save_zone_size, ZONE_CREATE_OR_RESIZE);
    }
}

// The source zone name for the console: control bytes shown as '?', so that
// a command line cannot send terminal controls through the report.
void printable_name(const char* name, char* shown) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        shown[i] = c < 32 || c == 127 || (c >= 128 && c < 160) ? '?' : name[i];
    }
    shown[i] = '\0';
}

// Starts the return program from the first of drives L to Q that holds it.
void start_return_program(const char* program) {
    for (char drive = 'L'; drive <= 'Q'; ++drive) {
        char command[160];
        std::snprintf(command, sizeof command, "%c:\\%s", drive, program);
        exec_command_line(command);
    }
}

// The zones of a run, in this order: the save zone made when missing, the
// source zone looked up, "~VUKTMP~" made anew with the source's size, and
// the three data addresses taken after the last change.
void prepare_zones(const char* save_name) {
    bool has_save_zone = save_zone_allowed(save_name);
    // Without an argument there is no program and nothing is created.
    if (source_name[0] != '\0' && has_save_zone) prepare_save_zone(save_name);

    ZoneDesc source;
    if (source_name[0] == '\0' || zone_find(zone_type_text, source_name, &source) == -1) {
        char shown[sizeof source_name];
        printable_name(source_name, shown);
        report_fatal(shown, "No input file");
    }

    ZoneDesc desc;
    if (zone_find(zone_type_text, temporary_zone_name, &desc) != -1) {
        zone_change(zone_type_text, temporary_zone_name, 0, ZONE_DELETE);
    }
    zone_change(zone_type_text, temporary_zone_name, source.size, ZONE_CREATE);

    // A store that refused the delete and the create may still hold a stale,
    // smaller copy: the token image would run past it.
    ZoneDesc temporary;
    if (zone_find(zone_type_text, temporary_zone_name, &temporary) == -1 ||
        temporary.size < source.size) {
        report_fatal("Out of RAM memory", "");
    }
    token_image = zone_data(temporary);
    source_length = static_cast<uint16_t>(source.size - zone_overhead_type1);

    zone_find(zone_type_text, source_name, &source);
    source_text = zone_data(source);

    save_area = nullptr;
    if (!has_save_zone) return;
    ZoneDesc save;
    if (zone_find(zone_type_text, save_name, &save) == -1 || save.data_length < save_area_bytes) {
        report_fatal("Out of RAM memory", "");
    }
    zone_set_tag(&save, save_zone_tag);
    save_area = zone_data(save);
}

// The desktop's settings for an error report (the host's, through the
// machine): a strict one ends the process with ERROR_EXIT_STATUS_STRICT
// instead of 0, and the diagnostic may name the file the zone came from.
void read_error_settings(const char* zone) {
    RunSettings settings;
    machine_run_settings(zone, &settings);
    error_exit_status = settings.error_status_strict ? ERROR_EXIT_STATUS_STRICT : 0;
    diagnostic_source_set(settings.source_file, settings.source_lines_added);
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
    // A run ended from outside (a signal, the time limit, the window
    // closed) leaves no token image behind either.
    machine_set_forced_exit_work(temporary_zone_delete);

    char save_name[9];
    save_zone_name(source_name, save_name);
    prepare_zones(save_name);

    banner_draw();

    tokenize(source_length, &token_length);
    index_functions(token_length);
    char shown[sizeof source_name];
    printable_name(source_name, shown);
    program_keys_name(shown, token_image, token_length);

    screen_clear();
    screen_show();

    run_program();

    if (argc < 3) return;
    start_return_program(argv[2]);
}

int vukrun_main(int argc, char** argv) {
    read_error_settings(argc >= 2 ? argv[1] : "");
    vukrun(argc, argv);
    return 0;
}
