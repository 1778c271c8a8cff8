// The screen model: three display planes that every drawing operation
// writes, three visible planes that the front end shows, colour numbers and
// grey levels, and the whole-screen operations.
//
// Plane byte layout (all six planes alike), 1024 bytes per plane:
//
//   pixel (x, y) -> byte 1023 - 16*y - x/8, bit 0x80 >> (x % 8)
//
//   byte index:  1023 1022 ... 1008   row 0   (x 0..7 in byte 1023)
//                 1007 1006 ...  992   row 1
//                  ...
//                   15   14 ...    0   row 63
//
// Byte i + 1 holds the 8 pixels left of byte i; byte i - 16 the same pixels
// one row lower. A little-endian word read at byte i has byte i + 1 in its
// upper half, so bit 15 is the leftmost of its 16 pixels.
//
// Grey level of a pixel: p0 + 2*p1 + p2 (0 white .. 4 black).
#pragma once

#include <cstdint>

constexpr int screen_width = 128;
constexpr int screen_height = 64;
constexpr int plane_bytes = 1024;
constexpr int plane_count = 3;
constexpr int picture_bytes = plane_count * plane_bytes;  // 3072

// Colour numbers of the library.
constexpr uint8_t COLOUR_WHITE = 0;
constexpr uint8_t COLOUR_LIGHT_GREY = 1;
constexpr uint8_t COLOUR_GREY = 2;
constexpr uint8_t COLOUR_DARK_GREY = 3;
constexpr uint8_t COLOUR_BLACK = 4;
constexpr uint8_t COLOUR_INVERT = 5;

// The drawing target and what the display shows.
extern uint8_t display_planes[plane_count][plane_bytes];
extern uint8_t visible_planes[plane_count][plane_bytes];

inline int plane_index(int x, int y) {
    return 1023 - 16 * y - x / 8;
}
inline uint8_t plane_bit(int x) {
    return static_cast<uint8_t>(0x80 >> (x % 8));
}

// Grey level of a visible pixel (what a front end presents), 0..4.
uint8_t visible_level(int x, int y);

// Any non-zero `on` counts as 1 when compared with the grey mode flag.
void grey_mode(uint8_t on);
bool grey_mode_on();
void grey_refresh_tick();
// The refresh interrupt number chosen at the first `grey_mode` (2 or 0x53).
int grey_refresh_interrupt();
// The refresh phase word (0 or 0x800).
uint16_t grey_refresh_phase();
void system_interrupts_enable(uint8_t on);
void screen_show();
void screen_save(uint8_t* picture);
void screen_load(const uint8_t* picture);
void screen_clear();
void screen_fill(uint8_t colour);

// The contrast levels `grey_mode` sets on entering: 0x12 (0x14 on the 'A'
// model) for every program but the second shell build, which sets 0x14
// (0x15). The second shell build calls this once before its first grey_mode.
void grey_mode_set_entry_levels(uint8_t level, uint8_t level_model_a);

// The display ports have no meaning on the host; the library keeps what was
// last written to each one, and the most recent writes in order, so that a
// front end or a test can see the values and their order.
//
//   port 2  byte   interrupt enable (0xDB grey mode on, 0xC3 off)
//   port 4  byte   refresh source (2 grey mode on, 4 off)
//   port 5  word   low 16 bits of the linear address shown (0xA200 + phase)
//   port 7  byte   written with 1 after each port 5 write
struct DisplayPortWrite {
    uint8_t port = 0;
    uint16_t value = 0;
};

constexpr int display_port_log_length = 16;

struct DisplayPorts {
    uint8_t port2 = 0;
    uint8_t port4 = 0;
    uint16_t port5 = 0;
    uint8_t port7 = 0;
    uint32_t writes = 0;  // every write ever made; log[writes % length] is next
    DisplayPortWrite log[display_port_log_length] = {};
};

extern DisplayPorts display_ports;

// The write `back` places before the latest (0 = the latest); a zero entry
// when fewer writes were made.
DisplayPortWrite display_port_recent(int back);

// Puts the library display state back as it is when a program starts: grey
// mode off and its hook removed, first use pending, phase 0, entry levels
// 0x12/0x14, ports and planes zero. For tests that need a fresh first use.
void display_reset();
