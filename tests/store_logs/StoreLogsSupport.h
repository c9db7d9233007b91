#pragma once

#include "TestSupport.h"

#include <QString>

// Compares a written page with its golden file in tests/data/store_logs/, the computer's name
// replaced by "HOST" so the files hold on any machine. A mismatch leaves the page written in
// the build folder (golden-out/) for a look.
void expectGoldenPage(const QByteArray& actual, const QString& goldenName);
