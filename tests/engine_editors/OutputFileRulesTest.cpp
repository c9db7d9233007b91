// The rules behind the job editor's output file, definition file and browse filters.
#include "engine/OutputFileRules.h"

#include <gtest/gtest.h>

TEST(OutputFileRules, DefinitionFileAndFilters)
{
    EXPECT_EQ(OutputFileRules::defaultMultiRunFile("/r/Sales.rpt"), "/r/Sales-mr.txt");
    EXPECT_EQ(OutputFileRules::defaultMultiRunFile("Sales.rpt"), "Sales-mr.txt");
    EXPECT_EQ(OutputFileRules::browseFilterFor("Acrobat File"), "Acrobat File (*.pdf)|*.pdf|");
    EXPECT_EQ(OutputFileRules::browseFilterFor(""), "");
    EXPECT_EQ(OutputFileRules::withFormatExtension("a.b/c", "XML Document"), "a.b/c.xml");
    EXPECT_EQ(OutputFileRules::withFormatExtension("x.pdf", "Unknown"), "x.pdf");
    EXPECT_EQ(OutputFileRules::appendAttachment("", "a"), "a");
    EXPECT_EQ(OutputFileRules::appendAttachment("a", "b"), "a;b");
}
