#include "tools/check_command.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "interp/static_check.h"
#include "tools/front_end_check.h"
#include "tools/run_command.h"
#include "tools/tool.h"
#include "tools/zone_commands.h"

namespace {

// The tokenizer stops at the first error. To find more, the faulty line is
// emptied and the text read again, as long as that cannot invent errors of
// its own: not after an error of a DATA section (its lines belong
// together), of a FNCT line (its function would vanish), of the missing
// MAIN or of a table limit.
constexpr size_t errors_per_file_max = 20;

std::string line_of(const std::string& source, int line) {
    size_t start = 0;
    for (int n = 1; n < line && start < source.size(); ++start) {
        if (source[start] == '\r' || source[start] == '\n') ++n;
    }
    size_t end = source.find_first_of("\r\n", start);
    return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Run in the child after a clean tokenize: the errors the interpreter
// raises whenever a line runs, reported as the run reports them.
void static_check_child(int) {
    static_check_report();
}

bool can_go_on(const std::string& source, const DiagnosticRecord& error) {
    if (error.line <= 1) return false;
    if (std::strcmp(error.first, "DATA") == 0 || std::strcmp(error.first, "BITM") == 0) {
        return false;
    }
    if (std::strstr(error.second, "MAIN") != nullptr) return false;
    if (std::strncmp(error.first, "The maximum", 11) == 0) return false;
    return line_of(source, error.line).compare(0, 5, "#FNCT") != 0;
}

// Checks one file; false when it has errors or cannot be checked.
bool check_file(const std::string& path) {
    std::string label = tool_file_label(path);
    std::string text;
    bool over = false;
    if (!tool_read_input(path, 2 * zone_data_max_bytes, &text, &over)) return false;
    CheckReport report = check_text(over ? std::string() : text, label, over);
    if (!report.checked) {
        tool_fail(TOOL_REFUSED, "%s", report.refusal.c_str());
        for (const std::string& diagnostic : report.diagnostics) {
            std::fputs(diagnostic.c_str(), stderr);
        }
        return false;
    }
    for (const std::string& diagnostic : report.diagnostics) std::fputs(diagnostic.c_str(), stderr);
    return report.diagnostics.empty();
}

}  // namespace

std::string check_blank_line(const std::string& source, int line) {
    size_t start = 0;
    for (int n = 1; n < line && start < source.size(); ++start) {
        if (source[start] == '\r' || source[start] == '\n') ++n;
    }
    size_t end = source.find_first_of("\r\n", start);
    if (end == std::string::npos) end = source.size();
    return source.substr(0, start) + source.substr(end);
}

CheckReport check_text(const std::string& text, const std::string& label, bool over) {
    CheckReport report;
    std::string source = run_source_text(text);
    if (over || source.size() > zone_data_max_bytes) {
        report.checked = false;
        report.refusal = label + " is too large for a zone: at most " +
                         std::to_string(zone_data_max_bytes) + " bytes";
        return report;
    }
    int lines_added = run_source_lines_added(text);
    // The declarations of the whole text are read before any line is
    // encoded, so errors are found out of order: they are given by line.
    std::map<int, std::string> found;
    std::set<int> emptied, bitmap_lines;
    while (found.size() < errors_per_file_max) {
        FrontEndCheck check = front_end_check(source, label, lines_added, static_check_child);
        if (!check.done) {
            report.checked = false;
            report.refusal = label + " could not be checked";
            break;
        }
        if (check.clean) break;
        int line = check.error.line;
        if (emptied.count(line) != 0) break;
        // A bitmap outside a DATA section is one error, the first its
        // lines raise; the whole bitmap is then emptied.
        int first = 0, last = 0;
        if (diagnostic_stray_bitmap(source, line, &first, &last)) {
            bool reported = false;
            for (int k = first; k <= last; ++k) reported = reported || bitmap_lines.count(k) != 0;
            if (!reported) found[line] = check.diagnostic;
            for (int k = first; k <= last; ++k) {
                bitmap_lines.insert(k);
                emptied.insert(k);
                source = check_blank_line(source, k);
            }
            continue;
        }
        found[line] = check.diagnostic;
        if (!can_go_on(source, check.error)) break;
        emptied.insert(line);
        source = check_blank_line(source, line);
    }
    for (auto& [line, diagnostic] : found) report.diagnostics.push_back(std::move(diagnostic));
    return report;
}

int tool_check(int argc, char** argv) {
    ToolArgs args;
    if (!tool_args_parse(argc, argv, {}, &args)) return TOOL_REFUSED;
    if (args.words.empty()) return tool_fail(TOOL_REFUSED, "usage: vuk check FILE...");
    bool all_clean = true;
    for (const std::string& file : args.words) all_clean = check_file(file) && all_clean;
    return all_clean ? TOOL_DONE : TOOL_REFUSED;
}
