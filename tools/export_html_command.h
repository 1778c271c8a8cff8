// `vuk export-html SOURCE [FILE]` (a source file or a zone): one self-contained HTML page that
// plays program NAME in a browser, for mailing or putting on any web space.
//
// The page is the browser edition's player (built by `make web`) with
// everything inside it: the program's text as it is in its zone (its DATA
// sections hold its bitmaps), the module (base64) and the page's script and
// style. It plays from a file:// address, without a server; its save slots
// are kept in that browser's storage, apart from other exported pages.
//
// The player is looked for in $VUK_WEB_DIR, then beside the executable
// (BIN/../share/vuk/web), then in the build tree's web/ folder. FILE
// defaults to the zone name in lower case with ".html" (characters other
// than letters, digits, '-' and '_' as '_'); "-" is standard output.
#pragma once

#include <string>

// The folder that holds the player, or "" when none is found.
std::string export_html_player_folder();

// The page for a program: `player` is the template (with @NAME@, @STYLE@
// and @SCRIPTS@), the other texts go inside it. Empty, with *error set,
// when a text would end its <script> or <style> element early.
std::string export_html_page(const std::string& name, const std::string& program,
                             const std::string& player, const std::string& style,
                             const std::string& module_script, const std::string& module_wasm,
                             const std::string& page_script, std::string* error);

// The file name a page gets without FILE.
std::string export_html_default_file(const std::string& name);

int tool_export_html(int argc, char** argv);  // export-html SOURCE [FILE]
