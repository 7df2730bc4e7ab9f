// The form runtime as the program uses it: windows defined by a
// configuration (form.h), timers (timer.h), the runtime that runs them
// (runtime.h), and the application and screen objects (application.h).
#pragma once

#include "platform/base/failure.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/forms/timer.h"
