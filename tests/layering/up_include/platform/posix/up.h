// POSIX reaching up into the compositor bridge, which rests on it: refused.
#pragma once

#include "platform/compositor/pointer_source.h"
