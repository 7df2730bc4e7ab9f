/*
 * Builds the name KWin loads the pointer script under and the script's text, with declarations in
 * front of its body. Both keep only characters a bus name may hold, so nothing in them can end a
 * JavaScript string.
 */
#include "platform/compositor/kwin/script.h"

namespace platform::compositor {

namespace {

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// A JavaScript string literal of the characters a bus name may hold.
std::string Quoted(std::string_view name) {
  std::string text = "\"";
  for (const char c : name) {
    // Any other character is dropped, not escaped.
    if (NameCharacter(c) || c == '.' || c == ':') text += c;
  }
  return text + "\"";
}

}  // namespace

std::string KwinScriptName(std::string_view uniqueName) {
  std::string name = "tobbelin-pointer";
  for (const char c : uniqueName) {
    if (NameCharacter(c)) {
      name += c;
    } else if (c == '.' || c == ':') {
      name += '-';
    }
  }
  return name;
}

std::string KwinScript(std::string_view body, std::string_view companion, std::string_view plugin,
                       long companionPid) {
  return "var companion = " + Quoted(companion) + ";\nvar plugin = " + Quoted(plugin) +
         ";\nvar companionPid = " + std::to_string(companionPid) + ";\n" + std::string(body);
}

}  // namespace platform::compositor
