#include "platform/report/PdfExport.h"

#include "platform/report/ReportPageLayout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace PdfExport {

bool write(const ReportTable& table, const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Fonts need the application's font system; without it Qt would abort the process.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail(QStringLiteral("PDF output needs the application's font system"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        const ReportPageLayout layout(table);
        QPdfWriter writer(&file);
        writer.setResolution(ReportPageLayout::kResolutionDpi);
        writer.setTitle(table.title);
        writer.setCreator(QStringLiteral("QuilvexMANAGER"));
        writer.setPageLayout(layout.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Cannot start the PDF document %1").arg(path));
        for (int number = 1; number <= layout.pageCount(); ++number) {
            if (number > 1)
                writer.newPage();
            layout.drawPage(painter, number);
        }
        painter.end();
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace PdfExport
