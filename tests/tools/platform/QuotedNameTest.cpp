// QuotedNameTest.cpp - names quoted for messages, against the two that
// decide: ls --quoting-style=shell-escape (in a UTF-8 locale) quotes each
// name the same way, and bash reads each back to its bytes.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tools/platform/QuotedName.h"

namespace {

class QuotedNameTest : public TempDirTest {};

TEST_F(QuotedNameTest, AsLsQuotesThemAndAsAShellReadsThem)
{
    const std::vector<std::string> names = {
        "plain.jpg", "-dash", "a,b+c%d:e@f]g_h{i}", "a#b", "a~b", "#first", "~first", "=first", "a b", "a'b",
        "a'b c", "'", "a\"b", "a'\"b", "a$b", "a'$b", "a!b", "a&b(c)d*e;f<g>h?i[j\\k^l`m|n", "a=b",
        "a\nb", "a\tb", "\n", "a\n", "it's\nok", "\n'x", "\r\a\b\f\v\x01\x1B\x7F", "x\n\ny",
        "caf\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "e\xCC\x81", "x\xF0\x9F\x98\x80y", "x\xC2\xA0y",
        "bad\xFF" "byte", "over\xC0\xAFlong", "sur\xED\xA0\x80rogate", "cut\xE6\x97", "c1\xC2\x85", "ls\xE2\x80\xA8",
        "non\xEF\xBF\xBF" "char", "a'b{", "a'b~", "~a'b", "#a'", "a'\nb",
    };
    int i = 0;
    for (const std::string &name : names) {
        // One name a folder, so that ls's one line is the name's.
        std::string folder = Path(std::to_string(i++));
        RunCommand("mkdir '" + folder + "'");
        WriteBytes(folder + "/" + name, "");
        std::string listing, readBack;
        RunCommand("LC_ALL=C.UTF-8 ls -A --quoting-style=shell-escape '" + folder + "'", &listing);
        std::string quoted = QuoteName(name);
        EXPECT_EQ(quoted + "\n", listing) << "name " << i - 1;
        WriteBytes(Path("quoted"), quoted);
        RunCommand("bash -c \"printf '%s' $(cat '" + Path("quoted") + "')\"", &readBack);
        EXPECT_TRUE(readBack == name) << "name " << i - 1 << ": " << quoted;
    }
}

} // namespace
