// The KWin script's text: the two names go in front of the body as
// JavaScript, and nothing but a bus name's characters reaches it.
#include "platform/compositor/kwin/script.h"

#include <gtest/gtest.h>

namespace tobbelin::test {
namespace {

using platform::compositor::KwinScript;
using platform::compositor::KwinScriptName;

TEST(KwinScriptTest, NamedAfterTheProgramsUniqueBusName) {
  EXPECT_EQ(KwinScriptName(":1.42"), "tobbelin-pointer-1-42");
}

TEST(KwinScriptTest, DeclaresBothNamesAndTheProcessBeforeTheBody) {
  EXPECT_EQ(KwinScript("send();\n", ":1.42", "tobbelin-pointer-1-42", 4711),
            "var companion = \":1.42\";\nvar plugin = \"tobbelin-pointer-1-42\";\n"
            "var companionPid = 4711;\nsend();\n");
}

TEST(KwinScriptTest, NoQuoteOrBackslashGetsIntoTheStrings) {
  EXPECT_EQ(KwinScript("", ":1.\"+x+\\", "p\"\n", 1),
            "var companion = \":1.x\";\nvar plugin = \"p\";\nvar companionPid = 1;\n");
}

}  // namespace
}  // namespace tobbelin::test
