// A platform layer reaching up to the form runtime: refused as well.
#pragma once

#include "platform/forms/form.h"
