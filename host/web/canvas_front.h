// The browser edition's canvas front end's table (canvas_front.cpp); only
// in that build.
#pragma once

#include "host/front/front_end.h"

extern const FrontEnd canvas_front_end;
