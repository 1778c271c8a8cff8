// The terminal front end's table (term_front.cpp).
#pragma once

#include "host/front/front_end.h"

extern const FrontEnd term_front_end;
