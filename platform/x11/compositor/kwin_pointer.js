// KWin script: tells one running Tobbelin where the pointer is, for as long
// as it runs. The program loads it over D-Bus at start and unloads it at the
// end; it puts two names in front of this text:
//   companion - the program's unique name on the session bus, where to push;
//   plugin    - the name this script is loaded under, to unload itself.
// Uses only what KWin 5.27 offers and KWin 6 keeps: workspace.cursorPos,
// workspace.cursorPosChanged, callDBus and its reply callback, QTimer.

var sinkPath = "/invalid/tobbelin/Pointer";
var sinkInterface = "invalid.tobbelin.PointerSink";

var sentAt = 0;        // when the position on its way went out; 0: none is
var moved = false;     // the pointer moved while a position was on its way
var checking = false;  // asking the bus whether the program is still there
var stopped = false;
var watch = null;      // asks once a second whether the program is still there

// The program answers a position at its next tick, and only then does the
// next one go: never more calls than the program looks at.
function send() {
    var p = workspace.cursorPos;
    sentAt = Date.now();
    moved = false;
    callDBus(companion, sinkPath, sinkInterface, "Update", p.x, p.y, answered);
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
    // No answer for a second: the program is busy, or gone.
    if (Date.now() - sentAt >= 1000) check(true);
}

// Whether the program is still on the bus. One killed cannot unload this
// script; a unique name never comes back, so once it has no owner, stop for
// good. `resend`: a position went unanswered; send again if it is there.
function check(resend) {
    if (stopped || checking) return;
    checking = true;
    callDBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", companion, function (present) {
        checking = false;
        if (stopped) return;
        if (present !== true) {
            stop();
        } else if (resend) {
            send();
        }
    });
}

function stop() {
    stopped = true;
    if (watch !== null) watch.stop();
    workspace.cursorPosChanged.disconnect(onMove);
    callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", plugin);
}

workspace.cursorPosChanged.connect(onMove);
// Also while the pointer is still, which brings no motion to notice by.
if (typeof QTimer !== "undefined") {
    watch = new QTimer();
    watch.interval = 1000;
    watch.timeout.connect(function () { check(false); });
    watch.start();
}
send();
