#pragma once

#include "store/RtfText.h"

#include <QByteArray>
#include <QStringList>

class QTextDocument;

// A rich-text document as lines a test compares and prints: one line per paragraph (its table
// cell, its paragraph formats) and one per run of characters (its text and formats). Two
// documents that show the same text in the same formats give the same lines.
QStringList richTextOutline(const QTextDocument& document);
// The outline of an RTF file as the reader reads it; what the reader says it cannot write back
// goes to source when one is given.
QStringList richTextOutline(const QByteArray& rtf, RtfText::Source* source = nullptr);
