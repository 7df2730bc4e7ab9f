// The KWin script that pushes the pointer's position to one running program:
// the text KWin loads, made from the script's body, the two names and the
// process id it needs.
#pragma once

#include <string>
#include <string_view>

namespace platform::compositor {

// The name the script is loaded under, one per program: from the program's
// unique name on the session bus (":1.42" gives "tobbelin-pointer-1-42").
std::string KwinScriptName(std::string_view uniqueName);

// The script: `companion` (where to push), `plugin` (its own name, to
// unload itself) and `companionPid` (the program's process, whose window
// going ends the script) declared in front of `body`. Both names are bus
// names or made from one, so they need no escaping; anything else is left
// out.
std::string KwinScript(std::string_view body, std::string_view companion, std::string_view plugin,
                       long companionPid);

}  // namespace platform::compositor
