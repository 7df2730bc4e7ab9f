// A lower layer reaching up: the layer check must refuse this tree.
#pragma once

#include "watcher/f_wendrel.h"
