// The exit codes of this small tree.
inline constexpr int kExitNoWindowLeft = 2;
inline constexpr int kExitNotStored = 3;
