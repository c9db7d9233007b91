#include "DialogFixture.h"

#include "ui/main/frmTextView.h"

#include <QApplication>
#include <QTextEdit>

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
        {{900, 700}, {900, 700}},
        {{300, 200}, {300, 200}},
        {{120, 80}, {300, 200}}, // too small to follow: the box keeps its size
        {{100, 60}, {300, 200}},
        {{500, 300}, {500, 300}},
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

} // namespace
