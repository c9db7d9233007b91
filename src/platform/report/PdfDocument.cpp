#include "platform/report/PdfDocument.h"

#include <QHash>
#include <QIODevice>
#include <QVarLengthArray>
#include <private/qfontengine_p.h>
#include <private/qfontsubset_p.h>
#include <private/qpdf_p.h>
#include <private/qtextengine_p.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Writes PDF content as Qt's PDF engine writes it, number for number, into a buffer made large
// enough beforehand.
class ContentWriter
{
public:
    explicit ContentWriter(char* at) : m_at(at) {}

    char* end() const { return m_at; }

    void text(const char* bytes, qsizetype size)
    {
        std::memcpy(m_at, bytes, size_t(size));
        m_at += size;
    }
    template <qsizetype N> void text(const char (&bytes)[N]) { text(bytes, N - 1); }

    // An integer and a space.
    void integer(qint64 value)
    {
        if (value < 0) {
            *m_at++ = '-';
            value = -value;
        }
        digits(quint64(value));
        *m_at++ = ' ';
    }

    // A real number and a space: the whole part, then at most nine digits in all of a fraction
    // cut towards zero, the engine's own form.
    void real(double value)
    {
        if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<quint32>::max()) {
            text("0 ");
            return;
        }
        if (value < 0) {
            *m_at++ = '-';
            value = -value;
        }
        double whole = 0;
        const double fraction = std::modf(value, &whole);
        auto wholeDigits = quint32(whole);
        int fractionDigits = int(fraction * kFractionScale);
        if (fractionDigits == kFractionScale) {
            ++wholeDigits;
            fractionDigits = 0;
        }
        int place = kFractionScale / 10;
        if (wholeDigits == 0) {
            *m_at++ = '0';
        } else {
            for (quint32 left = wholeDigits; left != 0; left /= 10) {
                place /= 10;
                fractionDigits /= 10;
            }
            digits(wholeDigits);
        }
        if (fractionDigits != 0) {
            *m_at++ = '.';
            for (; place != 0; place /= 10)
                *m_at++ = char('0' + (fractionDigits / place) % 10);
        }
        *m_at++ = ' ';
    }

    // A glyph's number in its font's subset, four hexadecimal digits.
    void hex(quint16 value)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (int shift = 12; shift >= 0; shift -= 4)
            *m_at++ = kDigits[(value >> shift) & 0xf];
    }

    static constexpr qsizetype kRealSize = 24;

private:
    static constexpr int kFractionScale = 1000000000;

    void digits(quint64 value)
    {
        char reversed[20];
        int count = 0;
        do {
            reversed[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count != 0)
            *m_at++ = reversed[--count];
    }

    char* m_at;
};

// Qt's page stream keeps its device to itself, and the library does not export the call that
// hands it out. An explicit instantiation may name a private member: the one way the language
// leaves to it, used here for the device and for the flag that says the device must first be
// brought back to its end.
template <typename Tag, typename Tag::Type Member> struct Reach
{
    friend typename Tag::Type reach(Tag) { return Member; }
};
struct StreamDevice
{
    using Type = QIODevice* QPdf::ByteStream::*;
    friend Type reach(StreamDevice);
};
struct StreamMoved
{
    using Type = bool QPdf::ByteStream::*;
    friend Type reach(StreamMoved);
};
template struct Reach<StreamDevice, &QPdf::ByteStream::dev>;
template struct Reach<StreamMoved, &QPdf::ByteStream::handleDirty>;

} // namespace

// Qt's PDF engine writes each glyph of a text as a move and a show, "dx dy Td <glyph> Tj", in five
// writes through a QIODevice and a search of the font's subset for the glyph; for a report of
// many rows that is a third of the export. This engine writes the same bytes for the common case
// (an embedded font, no synthesized style, no link) from one buffer in one write, with the
// subset's glyphs found by a table. Every other case is left to Qt's engine, which also makes
// each font's subset on its first text.
class PdfDocument::Engine final : public QPdfEngine
{
public:
    QPdfEnginePrivate* state() { return static_cast<QPdfEnginePrivate*>(d_ptr.data()); }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        if (!drawFast(origin, static_cast<const QTextItemInt&>(item)))
            QPdfEngine::drawTextItem(origin, item);
    }

private:
    // The glyphs of a font's subset, by glyph: their place in the subset, or -1.
    struct Subset
    {
        qsizetype known = 0; // the subset's glyphs the table has seen
        std::vector<qint32> places;
    };

    bool drawFast(const QPointF& origin, const QTextItemInt& item)
    {
        QPdfEnginePrivate* d = state();
        if (!d->hasPen || (d->clipEnabled && d->allClipped) ||
            d->stroker.matrix.type() >= QTransform::TxProject)
            return false;
        QFontEngine* fontEngine = item.fontEngine;
        if (!fontEngine || fontEngine->type() == QFontEngine::Multi || fontEngine->synthesized() != 0 ||
            item.charFormat.isAnchor() || (fontEngine->fsType & kBitmapEmbeddingOnly) != 0 ||
            fontEngine->fsType == kNoEmbedding)
            return false;
        const QFontEngine::FaceId face = fontEngine->faceId();
        if (face.filename.isEmpty())
            return false;
        QFontSubset* font = d->fonts.value(face, nullptr);
        if (!font || font->noEmbed)
            return false;

        QVarLengthArray<glyph_t> glyphs;
        QVarLengthArray<QFixedPoint> positions;
        fontEngine->getGlyphPositions(item.glyphs, QTransform::fromTranslate(origin.x(), origin.y()),
                                      item.flags, glyphs, positions);
        if (glyphs.isEmpty() || d->currentPage->*reach(StreamMoved{}))
            return false;

        if (!d->currentPage->fonts.contains(font->object_id))
            d->currentPage->fonts.append(font->object_id);

        m_text.resize(kMatrixSize);
        ContentWriter head(m_text.data());
        head.text("q\n");
        if (d->needsTransform) {
            const QTransform& m = d->stroker.matrix;
            for (const double value : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()})
                head.real(value);
            head.text("cm\n");
        }
        append(head.end());

        const bool hadPen = d->hasPen;
        d->hasPen = false;
        const QBrush brush = d->brush;
        d->brush = d->pen.brush();
        setBrush();

        m_text.resize(kMatrixSize + glyphs.size() * kGlyphSize);
        ContentWriter out(m_text.data());
        out.text("BT\n/F");
        out.integer(font->object_id);
        out.real(fontEngine->fontDef.pixelSize);
        out.text("Tf 1 0 0 -1 0 0 Tm\n");
        Subset& subset = subsetOf(font);
        double lastX = 0;
        double lastY = 0;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const double x = positions[i].x.toReal();
            const double y = positions[i].y.toReal();
            out.real(x - lastX);
            out.real(lastY - y);
            out.text("Td <");
            out.hex(quint16(place(font, subset, glyphs[i])));
            out.text("> Tj\n");
            lastX = x;
            lastY = y;
        }
        out.text("ET\nQ\n");
        append(out.end());

        d->hasPen = hadPen;
        d->brush = brush;
        return true;
    }

    // Adds the bytes from the buffer's start to `end` to the page, as the page's own stream adds
    // them while it is at its end.
    void append(const char* end)
    {
        QIODevice* page = state()->currentPage->*reach(StreamDevice{});
        page->write(m_text.constData(), end - m_text.constData());
    }

    Subset& subsetOf(QFontSubset* font)
    {
        Subset& subset = m_subsets[font];
        if (subset.known != font->glyph_indices.size()) {
            subset.places.assign(subset.places.size(), -1);
            subset.known = 0;
            for (const uint glyph : std::as_const(font->glyph_indices))
                remember(subset, glyph);
        }
        return subset;
    }

    // The glyph's place in the font's subset, added at its end when new, as Qt's engine adds it.
    static qint32 place(QFontSubset* font, Subset& subset, glyph_t glyph)
    {
        if (glyph < subset.places.size() && subset.places[glyph] >= 0)
            return subset.places[glyph];
        font->glyph_indices.append(glyph);
        return remember(subset, glyph);
    }

    static qint32 remember(Subset& subset, glyph_t glyph)
    {
        if (glyph >= subset.places.size())
            subset.places.resize(size_t(glyph) + 1, -1);
        if (subset.places[glyph] < 0)
            subset.places[glyph] = qint32(subset.known);
        ++subset.known;
        return subset.places[glyph];
    }

    // A font's embedding rights (its OS/2 table's fsType) that keep it out of the document.
    static constexpr uint kNoEmbedding = 2;
    static constexpr uint kBitmapEmbeddingOnly = 0x200;
    static constexpr qsizetype kMatrixSize = 6 * ContentWriter::kRealSize + 64;
    static constexpr qsizetype kGlyphSize = 2 * ContentWriter::kRealSize + 16;

    QHash<const QFontSubset*, Subset> m_subsets;
    QByteArray m_text;
};

PdfDocument::PdfDocument(QIODevice* out, const QString& title, const QString& creator,
                         const QPageLayout& layout, int resolution)
    : m_engine(std::make_unique<Engine>())
{
    QPdfEnginePrivate* d = m_engine->state();
    d->outDevice = out;
    d->ownsDevice = false;
    d->title = title;
    d->creator = creator;
    m_engine->setResolution(resolution);
    m_engine->setPageLayout(layout);
}

PdfDocument::~PdfDocument() = default;

QPaintEngine* PdfDocument::paintEngine() const
{
    return m_engine.get();
}

bool PdfDocument::newPage()
{
    return m_engine->newPage();
}

int PdfDocument::metric(PaintDeviceMetric metric) const
{
    return m_engine->metric(metric);
}
