// The GNOME offer reaching up into X11, which owns it: refused.
#pragma once

#include "platform/x11/x11_system.h"
