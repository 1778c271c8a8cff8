// `vuk debug`: a VUK program run under the debugger (debug/).
#pragma once

int tool_debug(int argc,
               char** argv);  // debug FILE|ZONE [--window|--term|--headless] [--keys SCRIPT]
