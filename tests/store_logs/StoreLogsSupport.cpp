/*
 * Compares a written page byte for byte with its golden file after replacing the HTML-escaped
 * computer name with "HOST". On a mismatch it first writes that page to golden-out under the build
 * folder.
 */
#include "StoreLogsSupport.h"

#include "store/CommonFile.h"
#include "store/StatusPages.h"

#include <QDir>
#include <QFile>

void expectGoldenPage(const QByteArray& actual, const QString& goldenName)
{
    QByteArray page = actual;
    page.replace(CommonFile::HtmlEscape(CommonFile::GetComputerNameText()).toUtf8(), "HOST");
    QFile golden(testDataPath(QStringLiteral("store_logs/") + goldenName));
    // A golden file that cannot be opened counts as empty, so the check fails and the page is
    // still written out.
    const QByteArray expected = golden.open(QIODevice::ReadOnly) ? golden.readAll() : QByteArray();
    if (page != expected) {
        const QString outDir = QStringLiteral(QX_BINARY_DIR) + QStringLiteral("/golden-out");
        QDir().mkpath(outDir);
        QFile out(outDir + u'/' + goldenName);
        if (out.open(QIODevice::WriteOnly))
            out.write(page);
    }
    EXPECT_EQ(page.toStdString(), expected.toStdString()) << "golden file " << goldenName.toStdString();
}
