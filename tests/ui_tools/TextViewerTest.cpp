#include "DialogFixture.h"
#include "RichTextOutline.h"

#include "platform/report/ExportOptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "store/RtfText.h"
#include "ui/main/frmTextView.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace {

class TextViewerTest : public DialogTest
{
};

// Made narrow, the window can be made wider and narrower again: the box's size never becomes
// the window's smallest size. Below the smallest useful size the box keeps its size.
TEST_F(TextViewerTest, TheWindowShrinksAgainAfterBeingMadeSmall)
{
    writeText(QStringLiteral("notes.txt"), "A line of notes\n");
    frmTextView w(pathOf(QStringLiteral("notes.txt")));
    w.show();
    QTextEdit* box = child<QTextEdit>(w, "TextFrm");
    struct Step
    {
        QSize window;
        QSize box;
    };
    const Step steps[] = {
        {{900, 700}, {900, 700}}, {{300, 200}, {300, 200}},
        {{120, 80}, {300, 200}}, // too small to follow: the box keeps its size
        {{100, 60}, {300, 200}},  {{500, 300}, {500, 300}},
        {{200, 120}, {200, 120}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.window.width());
        w.resize(step.window);
        QApplication::processEvents();
        EXPECT_EQ(w.size(), step.window);
        EXPECT_EQ(box->size(), step.box);
    }
    w.close();
}

// A file whose document would not fit in the memory a window may take is shown read-only as far
// as the window's limit, or not read at all; nothing typed is saved over it.
TEST_F(TextViewerTest, AFileTooLargeForTheWindowIsShownReadOnly)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* message; // after the file's path
        int shownLines;
    } cases[] = {
        {"lines.txt", QByteArray("line\r\n").repeated(40001),
         " holds more than 40000 lines; the first 40000 are shown, read-only.", 40000},
        {"large.txt", QByteArray((32 << 20) + 1, 'a'),
         " is larger than 32 MB, more than this window can show; it is not read.", 1},
        {"paragraphs.rtf", "{\\rtf1 " + QByteArray("p\\par ").repeated(40001) + '}',
         " holds more than 40000 paragraphs and table cells, which this window cannot keep; it is shown "
         "read-only.",
         40000},
    };
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerOk; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        writeText(name, c.bytes);
        frmTextView& viewer = frmTextView::open(pathOf(name));
        QTextEdit* box = child<QTextEdit>(viewer, "TextFrm");
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->document()->blockCount(), c.shownLines);
        EXPECT_EQ(takeMessages(), QStringList{"Text Edit: " + pathOf(name) + QLatin1String(c.message)});
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, "typed");
        viewer.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(takeMessages(), QStringList()) << "no save question";
        EXPECT_TRUE(readFile(name) == c.bytes);
    }
}

} // namespace

namespace {

// Rich-text files the way word processors and the program's own exports write them, in a
// folder of their own: the "Rich Text" and "MS Word doc" exports of the sample reports, and
// LibreOffice's RTF of small documents (converted in one LibreOffice run, with a profile of its
// own kept between runs, as making one takes most of the time).
class RichTextViewerTest : public DialogTest
{
protected:
    static void SetUpTestSuite()
    {
        s_files = new QTemporaryDir;
        ReportApplication app;
        const QString sample = s_files->filePath(QStringLiteral("sample"));
        copyTree(sampleFolder(), sample);
        for (const char* name : {"OrdersByRegion", "OrdersByStatus", "CustomerOrders"}) {
            for (const auto& [format, extension] : {std::pair{ExportOptions::RichText, ".rtf"},
                                                    std::pair{ExportOptions::WordDocument, ".doc"}}) {
                auto report = app.openReport(sample + QStringLiteral("/Reports/") + QLatin1String(name) +
                                             QStringLiteral(".rpt"));
                report->exportOptions().formatType = format;
                report->exportOptions().diskFileName =
                    s_files->filePath(QLatin1String(name) + QLatin1String(extension));
                report->exportReport();
            }
        }
        const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (office.isEmpty())
            return;
        QStringList arguments{QStringLiteral("-env:UserInstallation=file://") + QDir::tempPath() +
                                  QStringLiteral("/quilvex-test-writer"),
                              QStringLiteral("--headless"),
                              QStringLiteral("--infilter=HTML (StarWriter)"),
                              QStringLiteral("--convert-to"),
                              QStringLiteral("rtf"),
                              QStringLiteral("--outdir"),
                              s_files->path()};
        for (const char* name : {"letter", "table", "picture"})
            arguments << testDataPath(QStringLiteral("ui_tools/rich/%1.html").arg(QLatin1String(name)));
        QProcess process;
        process.start(office, arguments);
        process.waitForFinished(kOfficeTimeoutMs);
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        s_files = nullptr;
    }

    // Copies a prepared file into the program folder; its bytes.
    QByteArray prepared(const QString& name)
    {
        QFile file(s_files->filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name) << " was not written";
        const QByteArray bytes = file.readAll();
        writeText(name, bytes);
        return bytes;
    }

    static constexpr int kOfficeTimeoutMs = 180000;
    static inline QTemporaryDir* s_files = nullptr;
};

} // namespace

// Each file is shown with its formats; a letter typed and taken back by keys, then OK: the
// file read again shows the same text in the same formats.
TEST_F(RichTextViewerTest, AnEditedFileReadsBackWithEveryFormatItShowed)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        << "LibreOffice is not installed (scripts/packages.d/office.txt)";
    struct Case
    {
        const char* file;
        QStringList shows; // lines the outline holds: the formats the file is known to have ("*":
                           // the font LibreOffice gives text without one, which its fonts decide)
    };
    const Case cases[] = {
        {"OrdersByRegion.rtf", {"  \"Orders by region\" Arial|14|bold", "  \"Order\" Arial|9|bold"}},
        {"OrdersByRegion.doc", {"  \"Orders by region\" Arial|14|bold"}},
        {"OrdersByStatus.rtf", {"  \"Orders by status\" Arial|14|bold", "  \"Amount\" Arial|9|bold"}},
        {"OrdersByStatus.doc", {"  \"Orders by status\" Arial|14|bold"}},
        {"CustomerOrders.rtf", {"  \"Customers and their large orders\" Arial|14|bold"}},
        {"CustomerOrders.doc", {"  \"Customers and their large orders\" Arial|14|bold"}},
        {"letter.rtf",
         {"  \"Quarterly letter\" Arial|18|bold", "  \"Ms. Müller\" *|12|italic",
          "  \"crème brûlée\" *|12|bold|italic", "  \"naïve\" *|12|underline 1", "  \"old\" *|12|strike",
          "  \"Red text\" *|12|colour #c00000", "  \"highlighted\" *|12|background #ffff00",
          "  \"2\" *|12|vertical 1", "  \"日本語のテキスト and 中文 text, Ωmega — “quotes”.\" *|12"}},
        {"table.rtf", {"  \"Zürich\" *|12", "  \"東京\" *|12", "  \"99\" *|12|bold"}},
    };
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerOk; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        RtfText::Source source;
        const QStringList before = richTextOutline(prepared(name), &source);
        EXPECT_EQ(source.unkept, QString());
        for (const QString& line : c.shows) {
            const bool held = std::any_of(before.begin(), before.end(), [&line](QString shown) {
                const qsizetype family = shown.lastIndexOf(u'"') + 2;
                if (line.mid(family).startsWith(u'*'))
                    shown.replace(family, shown.indexOf(u'|', family) - family, u'*');
                return shown == line;
            });
            EXPECT_TRUE(held) << qPrintable(line) << "\n" << qPrintable(before.join(u'\n'));
        }

        frmTextView& viewer = frmTextView::open(pathOf(name));
        QTextEdit* box = child<QTextEdit>(viewer, "TextFrm");
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(richTextOutline(*box->document()), before);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Right);
        QTest::keyClick(box, Qt::Key_Right);
        QTest::keyClicks(box, "x");
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_TRUE(viewer.bChanged);
        viewer.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(takeMessages(), QStringList{"Text Edit: Save changes"});
        const QByteArray saved = readFile(name);
        EXPECT_TRUE(RtfText::isRtf(saved));
        EXPECT_EQ(richTextOutline(saved), before) << saved.constData();
    }
}

// A file holding a picture is shown read-only with one message; whatever is typed or answered,
// the file is left as it was.
TEST_F(RichTextViewerTest, AFileWithAPictureOpensReadOnly)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        << "LibreOffice is not installed (scripts/packages.d/office.txt)";
    const QByteArray file = prepared(QStringLiteral("picture.rtf"));
    for (const MessageService::Answer answer : {MessageService::AnswerOk, MessageService::AnswerCancel}) {
        m_messages.answer = [answer](const MessageService::Box&) { return answer; };
        frmTextView& viewer = frmTextView::open(pathOf(QStringLiteral("picture.rtf")));
        QTextEdit* box = child<QTextEdit>(viewer, "TextFrm");
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_TRUE(box->toPlainText().startsWith(QStringLiteral("A picture:")));
        EXPECT_EQ(takeMessages(), QStringList{"Text Edit: " + pathOf(QStringLiteral("picture.rtf")) +
                                              " holds a picture, which this window cannot keep; it is shown "
                                              "read-only."});
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(box, "typed");
        QTest::keyClick(box, Qt::Key_Backspace);
        viewer.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(takeMessages(), QStringList()) << "no save question";
        EXPECT_EQ(readFile(QStringLiteral("picture.rtf")), file);
    }
}
