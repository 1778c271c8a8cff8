// `vuk tokens SOURCE`: the token image of a program, listed.
#pragma once

int tool_tokens(int argc, char** argv);  // tokens SOURCE
