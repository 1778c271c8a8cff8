#include "lang/run_state.h"

char source_name[9] = {};
uint8_t* source_text = nullptr;
uint16_t source_length = 0;
uint8_t* token_image = nullptr;
uint16_t token_length = 0;
uint8_t* save_area = nullptr;
