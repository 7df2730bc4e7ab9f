/*
 * Turns a watched call into text. NameOf maps each CallId to its Windows name by its position in a
 * table. ArgTexts renders each argument according to which variant alternative it holds.
 */
#include "platform/calls/windows_call.h"

#include <array>
#include <type_traits>

namespace platform {

const char* NameOf(CallId id) {
  // The order must follow CallId's enumerators, because the enum's value indexes this array; at()
  // throws std::out_of_range for a value beyond the 12 names.
  static constexpr std::array<const char*, 12> kNames = {"SetWindowPos",
                                                         "GetWindowRect",
                                                         "GetCursorPos",
                                                         "SetWindowRgn",
                                                         "ReleaseCapture",
                                                         "SendMessageA",
                                                         "CreateRectRgn",
                                                         "CombineRgn",
                                                         "DeleteObject",
                                                         "GetPrivateProfileStringA",
                                                         "WritePrivateProfileStringA",
                                                         "GetLongPathNameA"};
  return kNames.at(static_cast<std::size_t>(id));
}

std::vector<std::string> WindowsCall::ArgTexts() const {
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const CallArg& arg : args) {
    texts.push_back(std::visit(
        [](const auto& a) -> std::string {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, TextArg>) {
            // The text is quoted as is, with no escaping: a null value prints null, and ab prints
            // "ab".
            return a.value == nullptr ? "null" : "\"" + std::string(a.value) + "\"";
          } else if constexpr (std::is_same_v<A, PointerArg>) {
            return a.value == nullptr ? "null" : "&";
          } else {
            // The remaining alternative is std::intmax_t, printed in decimal, so kHwndTopmost
            // prints as -1.
            return std::to_string(a);
          }
        },
        arg));
  }
  return texts;
}

}  // namespace platform
