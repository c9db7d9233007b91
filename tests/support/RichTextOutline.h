#pragma once

#include <QStringList>

class QTextDocument;

// A rich-text document as lines a test compares and prints: one line per paragraph (its table
// cell, its paragraph formats) and one per run of characters (its text and formats). Two
// documents that show the same text in the same formats give the same lines.
QStringList richTextOutline(const QTextDocument& document);
