#include "TestSupport.h"

#include "engine/MultiRunFile.h"
#include "engine/TextMacros.h"
#include "store/CommonFile.h"
#include "store/DynDates.h"
#include "store/Recipients.h"

namespace {

using namespace Qt::StringLiterals;

// How a user's file may be written: by this program or another Linux tool (UTF-8), by the
// Windows program (Windows-1252, CR LF) or by hand (any line ends, mixed).
struct Form
{
    const char* name;
    bool utf8;
    const char* mark;
    QStringList ends; // used in turn, one after each line
};

const Form kForms[] = {
    {"utf-8, cr lf", true, "", {"\r\n"}},
    {"utf-8 with a mark, lf", true, "\xef\xbb\xbf", {"\n"}},
    {"windows-1252, cr lf", false, "", {"\r\n"}},
    {"windows-1252, lf", false, "", {"\n"}},
    {"windows-1252, mixed line ends", false, "", {"\r\n", "\n", "\r"}},
};

// The file's bytes, built without the program's own encoder: Windows-1252 is Latin-1 here but
// for the euro sign, byte 0x80.
QByteArray bytesOf(const QStringList& lines, const Form& form)
{
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += lines.at(i) + form.ends.at(i % form.ends.size());
    if (form.utf8)
        return QByteArray(form.mark) + text.toUtf8();
    return text.replace(u'\u20ac', QChar(0x80)).toLatin1();
}

class TextFileReadersTest : public ProgramFolderTest
{
};

// Every engine reader of the program's text files reads each form the same way: the characters
// the Windows program wrote, no line end left in a line, no replacement character.
TEST_F(TextFileReadersTest, EachReaderReadsEveryForm)
{
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);

        writeText("r.lst", bytesOf({u"M\u00fcller@x.de"_s, u"\"\u20acuro@x.de\""_s, "", "b@x.de"}, form));
        EXPECT_EQ(qxShared::ExpandRecipients("<r.lst>"), u"M\u00fcller@x.de;\u20acuro@x.de;b@x.de"_s);

        writeText("h.lst", bytesOf({u"05-Mar-2007, \"F\u00eate\""_s, "06-Mar-2007"}, form));
        DynDates::Calendar calendar;
        calendar.holList = "h.lst";
        DynDates::LoadHolidayList(calendar);
        EXPECT_TRUE(DynDates::IsHoliday(QxDate::fromParts(2007, 3, 5, 0, 0)));
        EXPECT_TRUE(DynDates::IsHoliday(QxDate::fromParts(2007, 3, 6, 0, 0)));
        EXPECT_FALSE(DynDates::IsHoliday(QxDate::fromParts(2007, 3, 7, 0, 0)));

        writeText("c.lst", bytesOf({u"R\u00e9union annuelle"_s, "16-Dec-2026 10:00"}, form));
        QString calendarFile = "c.lst";
        EXPECT_EQ(DynDates::NextCustomCalendarDate(calendarFile, QxDate::fromParts(2026, 12, 14, 9, 0)),
                  QxDate::fromParts(2026, 12, 16, 10, 0));

        writeText(
            "m-mr.txt",
            bytesOf({u"\"{?Region}\",\"Z\u00fcrich\",\"E\",\"CSV File\",\"m@x.de\",\"\u00dcber \u20ac\""_s,
                     u"//R\u00e9gion nord"_s},
                    form));
        QStringList lines;
        QString error;
        ASSERT_TRUE(MultiRunFile::readLines(pathOf("m-mr.txt"), &lines, &error));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(
            MultiRunFile::parseEngineLine(lines[0]).fields,
            (QStringList{"{?Region}", u"Z\u00fcrich"_s, "E", "CSV File", "m@x.de", u"\u00dcber \u20ac"_s}));
        EXPECT_EQ(MultiRunFile::parseEngineLine(lines[1]).kind, MultiRunFile::LineKind::Comment);
        const QList<MultiRunFile::Row> rows = MultiRunFile::readEditorRows(pathOf("m-mr.txt"));
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1].text, u"R\u00e9gion nord"_s);
        EXPECT_EQ(MultiRunFile::controlledParameter(pathOf("m-mr.txt")), "{?Region}");

        writeText("Subject.txt", bytesOf({u"Verk\u00e4ufe \u20ac"_s, "second"}, form));
        EXPECT_EQ(basQuilvex7::ReadSubjectFile("{$subject.txt}"), u"Verk\u00e4ufe \u20ac"_s);

        writeText("body.txt", bytesOf({u"Gr\u00fc\u00dfe"_s, "", u"\u20ac 5"_s}, form));
        EXPECT_EQ(CommonFile::ReadTextFile(pathOf("body.txt")), u"Gr\u00fc\u00dfe\r\n\r\n\u20ac 5"_s);
    }
}

} // namespace
