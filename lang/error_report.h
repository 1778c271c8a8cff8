// The single exit for every error of vukrun.
#pragma once

#include <cstdint>

[[noreturn]] void report_error(const char* first_text, const char* second_text, uint16_t line);
[[noreturn]] void report_error_at(uint16_t token_position, const char* first_text,
                                  const char* second_text);
[[noreturn]] void report_fatal(const char* first_text, const char* second_text);
void fetch_source_line(uint16_t line, char* buffer);  // buffer of 41
void insert_err_tag(uint16_t line);
