#pragma once

#include <QPageLayout>
#include <QPaintDevice>
#include <QString>

#include <memory>

class QIODevice;

// A PDF document drawn with a QPainter, as QPdfWriter draws it, into a device that is already
// open. Its pages are the same bytes QPdfWriter writes; only the text of a page is written
// faster (see PdfDocument.cpp).
class PdfDocument final : public QPaintDevice
{
public:
    PdfDocument(QIODevice* out, const QString& title, const QString& creator, const QPageLayout& layout,
                int resolution);
    ~PdfDocument() override;

    QPaintEngine* paintEngine() const override;
    // Ends the page drawn so far and starts the next one.
    bool newPage();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};
