// KWin script: tells one running Tobbelin where the pointer is, for as long
// as it runs. The program loads it over D-Bus at start and unloads it at the
// end; it puts three things in front of this text:
//   companion    - the program's unique name on the session bus, where to push;
//   plugin       - the name this script is loaded under, to unload itself;
//   companionPid - the program's process id.
// Uses only what KWin 5.27 offers and KWin 6 keeps: workspace.cursorPos,
// workspace.cursorPosChanged, workspace.virtualScreenGeometry, callDBus and
// its reply callback, a window's pid, and the signal of a window gone
// (clientRemoved in 5.27, windowRemoved in 6).

var sinkPath = "/invalid/tobbelin/Pointer";
var sinkInterface = "invalid.tobbelin.PointerSink";

var sentAt = 0;        // when the position on its way went out; 0: none is
var moved = false;     // the pointer moved while a position was on its way
var checking = false;  // asking the bus whether the program is still there
var stopped = false;
// KWin 6 renamed it; 5.27 has only the old name.
var windowGone = workspace.windowRemoved !== undefined ? workspace.windowRemoved
                                                       : workspace.clientRemoved;

// The program answers a position at its next tick, and only then does the
// next one go: never more calls than the program looks at. The position
// counts from the corner of KWin's whole screen, whose size goes with it:
// the program lays it on XWayland's root, which X11 programs that scale
// themselves count in device pixels.
function send() {
    var p = workspace.cursorPos;
    var screen = workspace.virtualScreenGeometry;
    sentAt = Date.now();
    moved = false;
    callDBus(companion, sinkPath, sinkInterface, "Update", p.x - screen.x, p.y - screen.y,
             screen.width, screen.height, answered);
}

function answered(ok) {
    if (stopped) return;
    if (ok !== true) {
        stop();
        return;
    }
    sentAt = 0;
    if (moved) send();
}

function onMove() {
    if (stopped) return;
    if (sentAt === 0) {
        send();
        return;
    }
    moved = true;
    // No answer for a second: the program is busy, or gone without
    // unloading this script. A unique name never comes back, so once it has
    // no owner, stop for good.
    if (checking || Date.now() - sentAt < 1000) return;
    checking = true;
    callDBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", companion, function (present) {
        checking = false;
        if (stopped) return;
        if (present === true) {
            send();
        } else {
            stop();
        }
    });
}

// The program's window goes with the program, also when it is killed and
// cannot unload this script: then stop at once, pointer still or not.
function onWindowGone(window) {
    if (!stopped && window.pid === companionPid) stop();
}

function stop() {
    stopped = true;
    windowGone.disconnect(onWindowGone);
    workspace.cursorPosChanged.disconnect(onMove);
    callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", plugin);
}

workspace.cursorPosChanged.connect(onMove);
windowGone.connect(onWindowGone);
send();
