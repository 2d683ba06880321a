// Messages stay one line after the program's name, whatever the names and
// the environment put into them.
#include <gtest/gtest.h>

#include <string>

#include "platform/message/one_line.h"

namespace {

// Captures everything one SayLine call writes to stderr and returns it as a string.
std::string Said(const char* format, const char* text) {
    testing::internal::CaptureStderr();
    SayLine(format, text);
    return testing::internal::GetCapturedStderr();
}

// One case: a label for the trace, the text passed in, and what the line shows after the program's
// name.
struct LineCase {
    const char* name;
    const char* text;
    const char* shown;
};

TEST(SayLine, ShowsControlCharactersAsQuestionMarks) {
    const LineCase cases[] = {
        {"plain", "no display", "no display"},
        {"newline forging a second line", "a\nglorp: forged", "a?glorp: forged"},
        {"carriage return overwriting the line", "a\rb", "a?b"},
        {"terminal escape", "\x1b]0;title\x07", "?]0;title?"},
        {"tab and delete", "a\tb\x7f", "a?b?"},
        {"UTF-8 kept", "caf\xc3\xa9", "caf\xc3\xa9"},
    };
    const std::string name = ProgramName();
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each line is the name, ": ", the text with control bytes replaced, and exactly one
        // newline. Bytes of UTF-8 such as é pass unchanged, while 0x7f does not.
        EXPECT_EQ(Said("%s", c.text), name + ": " + c.shown + "\n");
    }
}

TEST(SayLine, ALongMessageIsCutButEndsItsLine) {
    const std::string longText(100000, 'x');
    const std::string said = Said("%s", longText.c_str());
    EXPECT_TRUE(said.starts_with(std::string(ProgramName()) + ": xxx"));
    EXPECT_LT(said.size(), longText.size());
    // The only newline is the last character, so cutting a long text never drops the line's end.
    EXPECT_EQ(said.find('\n'), said.size() - 1);
}

TEST(Fail, SaysTheLineAndGivesTheFailureStatus) {
    testing::internal::CaptureStderr();
    // Fail says its message with the same one-line rule, then returns the failure status.
    EXPECT_EQ(Fail("cannot read 'a\nb'"), FailureExit);
    EXPECT_EQ(FailureExit, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(ProgramName()) + ": cannot read 'a?b'\n");
}

TEST(ProgramName, IsTheNameRunWithoutItsFolder) {
    EXPECT_STREQ(ProgramName(), "glorp_one_line_tests");
}

}  // namespace
