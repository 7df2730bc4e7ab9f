// The form runtime as the program uses it: windows defined by a
// configuration (form.h), timers (timer.h), the runtime that runs them
// (runtime.h), and the application and screen objects (application.h).
#pragma once

#include "platform/application.h"
#include "platform/failure.h"
#include "platform/form.h"
#include "platform/runtime.h"
#include "platform/timer.h"
