# The layers of this small tree, as the real check lists them.
set(core platform/forms platform/base)
set(may_include_app app watcher ${core})
set(may_include_watcher watcher ${core} assets)
set(may_include_assets assets)
