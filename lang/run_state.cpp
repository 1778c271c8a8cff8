/*
 * Holds the run's shared values, empty at start, and deletes the temporary zone only after a
 * lookup finds it.
 */
#include "lang/run_state.h"

#include "platform/zone.h"

char source_name[9] = {};
uint8_t* source_text = nullptr;
uint16_t source_length = 0;
uint8_t* token_image = nullptr;
uint16_t token_length = 0;
uint8_t* save_area = nullptr;

void temporary_zone_delete() {
    ZoneDesc desc;
    if (zone_find(zone_type_text, temporary_zone_name, &desc) >= 0) {
        zone_change(zone_type_text, temporary_zone_name, 0, ZONE_DELETE);
    }
}
