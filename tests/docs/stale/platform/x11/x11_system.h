// The server went away.
inline void LoseServer() {
  std::_Exit(1);
}
