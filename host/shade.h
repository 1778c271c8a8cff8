// How a front end shows a grey level: darkness level/4, moved by the
// contrast the programs set.
//
// The contrast byte (machine RAM 0x4E5) reads 0x36 after a normal entry into
// grey mode; every contrast step moves it by 2. Its distance from 0x36 in
// steps (clamped to -6..6) darkens (positive) or lightens (negative) every
// shade by 12 grey values, so the second shell's higher entry level shows a
// little darker.
#pragma once

#include <cstdint>

constexpr uint8_t shade_normal_contrast = 0x36;
constexpr int shade_max_steps = 6;
constexpr int shade_step_grey = 12;

// Steps from normal contrast of the contrast byte now in RAM.
int shade_contrast_steps();
// Grey value (255 white .. 0 black) of a level 0..4 at `steps` of contrast.
uint8_t shade_grey(int level, int steps);
