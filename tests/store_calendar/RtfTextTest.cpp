#include "store/RtfText.h"

#include <gtest/gtest.h>

TEST(RtfTextTest, TextOfRichTextFiles)
{
    const struct
    {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi plain\\par}", "plain"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 a\\line b}", "a\nb"},
        {"{\\rtf1{\\*\\generator Writer;}x\\'80y}", "x\u20ACy"},
        {"{\\rtf1\\uc1 \\u8212?dash\\u-10179?\\u-8704?}", "\u2014dash\U0001F600"},
        {"{\\rtf1 back\\\\slash \\{b\\}\\tab end\\par\\par}", "back\\slash {b}\tend\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfText::toPlainText(QByteArray(c.rtf)), QString::fromUtf8(c.text)) << c.rtf;
    // The round trip expects fromPlainText to escape these characters so that toPlainText returns
    // the text unchanged.
    const QString text = QStringLiteral("one {two}\n\tthree \\ \u00e9\u2014");
    EXPECT_EQ(RtfText::toPlainText(RtfText::fromPlainText(text)), text);
}
