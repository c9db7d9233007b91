#include "platform/report/ReportPageLayout.h"

#include "core/QxDate.h"
#include "platform/report/ExportText.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numeric>

namespace {

constexpr double kMarginMm = 12.0;
constexpr double kMaxLinePoints = 14.0; // a short page keeps ordinary line spacing
constexpr double kFontToLine = 0.72;    // font size as a share of the line height
constexpr double kTitleScale = 1.5;     // title line height against a row line
constexpr double kCellPadding = 0.6;    // share of a line height kept free between columns
constexpr double kHeadingGap = 0.25;    // lines between the title, the headings and the rows
constexpr int kFooterLines = 2;
constexpr int kWidthSearchSteps = 60;

// A cell shows at most this many lines of a text with line breaks, one under the other in the
// row's height; the last line shown ends in an ellipsis when more follow.
constexpr int kMaxCellLines = 3;
const QChar kEllipsis = QChar(0x2026);
// What a number or a date too wide for its column shows instead, over the column's width, as
// spreadsheets do: a cut one would read as another value.
const QChar kNoRoom = u'#';

bool hasLineBreakOrControl(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    });
}

// The lines of a cell's text (split at CR LF, CR and LF), tabs as blanks and other control
// characters as U+FFFD; at most kMaxCellLines.
QStringList cellLines(const QString& text)
{
    QString shown = ReportValue::shownText(text);
    shown.replace(u'\t', u' ');
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = shown.split(u'\n');
    if (lines.size() > kMaxCellLines) {
        lines.resize(kMaxCellLines);
        lines.last() += kEllipsis;
    }
    return lines;
}

// Texts of one font, measured and drawn from cached glyphs: shaping every cell of a long report
// costs more than everything else the page needs. A text of characters below kFastLimit that the
// font itself holds is set glyph by glyph at the font's advances (no kerning, which a table does
// not need), so its width is known exactly without laying it out, a text too wide for its cell is
// cut from the same advances, and the glyphs of a whole page go to the painter in one run; any
// other text (other scripts, combining marks, characters taken from a fallback font) is shaped
// and drawn at once, its cut and width kept for the texts that come again.
class FastText
{
public:
    // What a cell shows of a text that needs no shaping: its first `kept` characters, then an
    // ellipsis when `ellipsis`, `advance` wide.
    struct Cut
    {
        qsizetype kept = 0;
        double advance = 0;
        bool ellipsis = false;
    };
    // The same for a text that needs shaping: the text shown in a box `box` wide.
    struct Shaped
    {
        double box = 0;
        QString shown;
        double advance = 0;
    };

    explicit FastText(const QFont& font)
        : m_font(font), m_metrics(font), m_ascent(m_metrics.ascent()), m_descent(m_metrics.descent()),
          m_raw(QRawFont::fromFont(font))
    {
        m_table.fill(Glyph{});
    }

    double width(QStringView text)
    {
        double advance = 0;
        if (fits(text, &advance))
            return advance;
        return m_metrics.horizontalAdvance(text.toString());
    }

    // The width of a value's text (ExportText::cellText), without making the text for numbers
    // and dates: measuring every cell of the report must stay cheap.
    double valueWidth(const QVariant& value)
    {
        char buffer[64];
        char* end = nullptr;
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            end = std::to_chars(buffer, buffer + sizeof(buffer), value.toLongLong()).ptr;
            break;
        case QMetaType::Double:
            end = ReportValue::writeDoubleText(buffer, value.toDouble());
            break;
        case QMetaType::QDate: {
            int year = 0, month = 0, day = 0;
            value.toDate().getDate(&year, &month, &day);
            if (year >= QxDates::kFirstFourDigitYear && year <= QxDates::kLastFourDigitYear) {
                end = std::to_chars(buffer, buffer + 4, year).ptr;
                for (const int part : {month, day}) {
                    *end++ = '-';
                    *end++ = char('0' + part / 10);
                    *end++ = char('0' + part % 10);
                }
            }
            break;
        }
        default:
            break;
        }
        if (!end)
            return cellWidth(ExportText::cellText(value));
        double advance = 0;
        for (const char* c = buffer; c < end; ++c)
            advance += glyph(char16_t(*c)).advance;
        return advance;
    }

    // The width a cell's text takes: its widest line at the scale its lines are drawn.
    double cellWidth(const QString& text)
    {
        if (!hasLineBreakOrControl(text))
            return width(text);
        const QStringList lines = cellLines(text);
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, width(line));
        return widest / double(lines.size());
    }

    // The part of a text that its glyphs here show in `width`: the whole text when it fits, else
    // the longest start that leaves room for an ellipsis (none when not even that fits), cut as
    // QFontMetricsF::elidedText cuts. False when the text needs shaping (see fits()).
    bool cut(QStringView text, double width, Cut* result)
    {
        double whole = 0;
        if (!fits(text, &whole))
            return false;
        if (whole <= width) {
            *result = {text.size(), whole, false};
            return true;
        }
        const Glyph& ellipsis = ellipsisGlyph();
        if (ellipsis.index <= 0)
            return false;
        const double available = width - ellipsis.advance;
        if (available < 0) {
            *result = {0, 0, false};
            return true;
        }
        qsizetype kept = 0;
        double x = 0;
        for (const QChar ch : text) {
            const double next = x + glyph(ch.unicode()).advance;
            if (next >= available)
                break;
            x = next;
            ++kept;
        }
        *result = {kept, x + ellipsis.advance, true};
        return true;
    }

    // Keeps the glyphs of a cut text for the page's glyph run, the left end of its baseline at
    // `origin`.
    void place(const QPointF& origin, QStringView text, const Cut& part)
    {
        double x = origin.x();
        for (const QChar ch : text.left(part.kept)) {
            const Glyph& g = glyph(ch.unicode());
            m_glyphs.append(quint32(g.index));
            m_positions.append(QPointF(x, origin.y()));
            x += g.advance;
        }
        if (part.ellipsis) {
            m_glyphs.append(quint32(ellipsisGlyph().index));
            m_positions.append(QPointF(x, origin.y()));
        }
    }

    // A text that needs shaping as it shows in `width` (cut with an ellipsis when wider) and its
    // width. Shaping costs more than the rest of a cell, and a column often repeats its texts: the
    // latest texts' answers are kept.
    const Shaped& shaped(const QString& text, double width)
    {
        auto found = m_shaped.constFind(text);
        if (found != m_shaped.cend() && found->box == width)
            return *found;
        if (m_shaped.size() >= kShapedTexts)
            m_shaped.clear();
        Shaped result{width, text, m_metrics.horizontalAdvance(text)};
        if (result.advance > width) {
            result.shown = m_metrics.elidedText(text, Qt::ElideRight, width);
            result.advance = m_metrics.horizontalAdvance(result.shown);
        }
        return *m_shaped.insert(text, result);
    }

    // As many kNoRoom characters as `width` holds.
    QString noRoom(double width)
    {
        const double one = this->width(QStringView(&kNoRoom, 1));
        if (one <= 0)
            return QString();
        qsizetype count = qsizetype(std::floor(width / one));
        while (count > 0 && this->width(QString(count, kNoRoom)) > width)
            --count;
        return QString(count, kNoRoom);
    }

    // Draws a text now, shaped, with the left end of its baseline at `origin`.
    void drawShaped(QPainter& painter, const QPointF& origin, const QString& text)
    {
        painter.setFont(m_font);
        painter.drawText(origin, text);
    }

    // Draws the glyphs kept since the last flush. Qt keeps a glyph's position in 1/64 of a unit
    // (cut off towards zero), and its PDF engine writes each position it moves to as a decimal
    // number, nine digits and the division of each for a fraction. Into a PDF the glyphs go at
    // 64 times the font's size under a scale of 1/64: each position is then the whole number of
    // 1/64 dots the engine would have cut it to, the same place on the page, written in a few
    // digits, which leaves a third less to write and to compress.
    void flush(QPainter& painter)
    {
        if (m_glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setGlyphIndexes(m_glyphs);
        const QPaintEngine* engine = painter.paintEngine();
        if (engine && engine->type() == QPaintEngine::Pdf) {
            if (!m_fine.isValid()) {
                m_fine = m_raw;
                m_fine.setPixelSize(m_raw.pixelSize() * kFineSteps);
            }
            for (QPointF& p : m_positions)
                p = QPointF(std::trunc(p.x() * kFineSteps), std::trunc(p.y() * kFineSteps));
            run.setRawFont(m_fine);
            run.setPositions(m_positions);
            painter.save();
            painter.scale(1.0 / kFineSteps, 1.0 / kFineSteps);
            painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
        } else {
            run.setRawFont(m_raw);
            run.setPositions(m_positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        m_glyphs.resize(0);
        m_positions.resize(0);
    }

    // The font's ascent and descent, asked of the font once: every cell needs them.
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }

private:
    static constexpr char16_t kFastLimit = 0x0300; // Latin letters; combining marks start here
    static constexpr qsizetype kShapedTexts = 4096;
    static constexpr double kFineSteps = 64; // Qt's steps of a unit in a glyph's position

    struct Glyph
    {
        qint64 index = -1; // -1: not looked up yet; 0: the font has no glyph
        double advance = 0;
    };

    // Called for every character of every cell: the lookup of a character not seen yet stays
    // out of line.
    const Glyph& glyph(char16_t code)
    {
        Glyph& g = m_table[code];
        if (g.index < 0) [[unlikely]]
            lookUp(code, &g);
        return g;
    }

    Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void lookUp(char16_t code, Glyph* g) const
    {
        const QList<quint32> indexes = m_raw.glyphIndexesForString(QString(QChar(code)));
        g->index = indexes.isEmpty() ? 0 : qint64(indexes.front());
        if (g->index > 0)
            g->advance = m_raw.advancesForGlyphIndexes(indexes).value(0).x();
    }

    const Glyph& ellipsisGlyph()
    {
        if (m_ellipsis.index < 0) {
            const QList<quint32> indexes = m_raw.glyphIndexesForString(QString(kEllipsis));
            m_ellipsis.index = indexes.size() == 1 ? qint64(indexes.front()) : 0;
            if (m_ellipsis.index > 0)
                m_ellipsis.advance = m_raw.advancesForGlyphIndexes(indexes).value(0).x();
        }
        return m_ellipsis;
    }

    // True when every character of the text has its glyph here; *width is then the text's width.
    bool fits(QStringView text, double* width)
    {
        if (!m_raw.isValid())
            return false;
        double x = 0;
        for (const QChar ch : text) {
            const char16_t code = ch.unicode();
            if (code >= kFastLimit || code < 0x20)
                return false;
            const Glyph& g = glyph(code);
            if (g.index == 0)
                return false;
            x += g.advance;
        }
        *width = x;
        return true;
    }

    QFont m_font;
    QFontMetricsF m_metrics;
    double m_ascent = 0;
    double m_descent = 0;
    QRawFont m_raw;
    QRawFont m_fine; // m_raw at kFineSteps times its size, made for the first PDF page
    std::array<Glyph, kFastLimit> m_table;
    Glyph m_ellipsis;
    QHash<QString, Shaped> m_shaped;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

QFont makeFont(double pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Unhinted outlines measure the same at every resolution, so the viewer's pages match the PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, int(pixels)));
    font.setBold(bold);
    return font;
}

QString headingOf(const ReportColumn& column)
{
    return column.heading.isEmpty() ? column.name : column.heading;
}

// What each column's texts want, over the rows measured: the heading's width (`floor`), the widest
// value (`natural`), and the widest number, date or time (`whole`, 0 when none), which "#" would
// stand for when cut.
struct ColumnWidths
{
    void start(const QList<double>& headings)
    {
        floor = headings;
        natural = headings;
        whole = QList<double>(headings.size(), 0.0);
    }
    void measure(qsizetype column, const QVariant& value, double width)
    {
        if (width > natural.at(column))
            natural[column] = width;
        if (width > whole.at(column) && ExportText::showsWhole(value))
            whole[column] = width;
    }
    qsizetype size() const { return natural.size(); }

    QList<double> natural;
    QList<double> floor;
    QList<double> whole;
};

// Each column its width between `least` and `most`: the widest cut down to one common limit, as
// wide as `available` allows.
QList<double> squeeze(const QList<double>& least, const QList<double>& most, double available)
{
    const qsizetype n = least.size();
    auto widthsAt = [&](double limit) {
        double sum = 0;
        for (qsizetype c = 0; c < n; ++c)
            sum += std::max(least.at(c), std::min(most.at(c), limit));
        return sum;
    };
    double low = 0;
    double high = *std::max_element(most.cbegin(), most.cend());
    for (int step = 0; step < kWidthSearchSteps; ++step) {
        const double mid = (low + high) / 2;
        (widthsAt(mid) <= available ? low : high) = mid;
    }
    QList<double> widths(n, 0.0);
    for (qsizetype c = 0; c < n; ++c)
        widths[c] = std::max(least.at(c), std::min(most.at(c), low));
    return widths;
}

// Widths for the columns in `available` in all: everything fits as it is, with the spare width
// shared out evenly; else texts, which may be cut, give way first: while every column can keep its
// heading and its widest number or date, only what is wider than that is cut, the widest first.
// Beyond that each column keeps its heading and the numbers and dates are cut down alike.
QList<double> shareWidths(const ColumnWidths& wanted, double available)
{
    const qsizetype n = wanted.size();
    QList<double> widths = wanted.natural;
    if (n == 0)
        return widths;
    const double total = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
    if (total <= available) {
        const double extra = (available - total) / double(n);
        for (double& w : widths)
            w += extra;
        return widths;
    }
    const QList<double>& floor = wanted.floor;
    const double floors = std::accumulate(floor.cbegin(), floor.cend(), 0.0);
    if (floors > available) {
        // Not even the headings fit: each column gets its share of what the headings want.
        for (qsizetype c = 0; c < n; ++c)
            widths[c] = floors > 0 ? available * floor.at(c) / floors : available / double(n);
        return widths;
    }
    QList<double> kept(n, 0.0);
    for (qsizetype c = 0; c < n; ++c)
        kept[c] = std::max(floor.at(c), wanted.whole.at(c));
    if (std::accumulate(kept.cbegin(), kept.cend(), 0.0) <= available)
        return squeeze(kept, wanted.natural, available);
    return squeeze(floor, kept, available);
}

} // namespace

struct ReportPageLayout::Private
{
    explicit Private(const ReportTable& t)
        : table(t), rowFont(makeFont(1, false)), boldFont(makeFont(1, true)), titleFont(makeFont(1, true)),
          rowText(rowFont), boldText(boldFont), titleText(titleFont)
    {
    }

    void drawText(QPainter& painter, FastText& text, double left, double width, double y, double line,
                  const QString& value, Qt::Alignment align, bool whole = false) const;
    void drawLine(QPainter& painter, FastText& text, double left, double width, double y, double line,
                  const QString& value, Qt::Alignment align, bool now, bool whole = false) const;
    QList<Column> measure(const ReportTable& shown);
    static QList<Column> place(const ReportTable& shown, const QList<double>& widths);

    const ReportTable& table;
    QPageLayout page;
    QRectF area; // printable area, dots from the page's top left
    QList<ReportPage> pages;
    QList<Column> columns;
    QList<QList<Column>> subreportColumns; // of each subreport, in its order
    double line = 0;
    double padding = 0;
    QFont rowFont;
    QFont boldFont;
    QFont titleFont;
    // Caches of glyphs; drawing a page only adds to them.
    mutable FastText rowText;
    mutable FastText boldText;
    mutable FastText titleText;
};

// The widest text of each column (heading and values) over the rows measured so far, in the
// fonts a layout of the table uses.
struct ReportPageLayout::ColumnMeasure::Private
{
    // Fits the table's page and columns; a table of another shape starts again, and so does one
    // that lost rows when it holds the rows measured.
    void follow(const ReportTable& table, bool held = true)
    {
        const qsizetype count = table.columns.size();
        if (rowText && table.landscape == landscape && table.rowsPerPage == rowsPerPage &&
            count == widths.size() && (!held || measuredRows <= table.rows.size()))
            return;
        landscape = table.landscape;
        rowsPerPage = table.rowsPerPage;
        measuredRows = 0;
        const double line =
            lineHeight(table, pageLayout(table.landscape).paintRectPixels(kResolutionDpi).toRectF());
        padding = line * kCellPadding;
        rowText = std::make_unique<FastText>(makeFont(line * kFontToLine, false));
        FastText bold(makeFont(line * kFontToLine, true));
        QList<double> headings(count, 0.0);
        for (qsizetype c = 0; c < count; ++c)
            headings[c] = bold.width(headingOf(table.columns.at(c))) + padding;
        widths.start(headings);
    }

    void update(const ReportTable& table)
    {
        follow(table);
        measure(table.rows, measuredRows);
        measuredRows = table.rows.size();
    }

    void add(const ReportTable& table, const QList<QVariantList>& rows)
    {
        follow(table, false);
        measure(rows, 0);
    }

    void measure(const QList<QVariantList>& rows, qsizetype from)
    {
        const qsizetype count = widths.size();
        for (qsizetype r = from; r < rows.size(); ++r) {
            const QVariantList& row = rows.at(r);
            for (qsizetype c = 0; c < count && c < row.size(); ++c)
                widths.measure(c, row.at(c), rowText->valueWidth(row.at(c)) + padding);
        }
    }

    bool landscape = false;
    int rowsPerPage = 0;
    qsizetype measuredRows = 0;
    double padding = 0;
    std::unique_ptr<FastText> rowText;
    ColumnWidths widths;
};

ReportPageLayout::ColumnMeasure::ColumnMeasure() : d(std::make_unique<Private>()) {}

ReportPageLayout::ColumnMeasure::~ColumnMeasure() = default;

void ReportPageLayout::ColumnMeasure::reset()
{
    d = std::make_unique<Private>();
}

void ReportPageLayout::ColumnMeasure::update(const ReportTable& table)
{
    d->update(table);
}

void ReportPageLayout::ColumnMeasure::add(const ReportTable& table, const QList<QVariantList>& rows)
{
    d->add(table, rows);
}

double ReportPageLayout::lineHeight(const ReportTable& table, const QRectF& area)
{
    const int lines = std::max(1, table.rowsPerPage) + kFooterLines;
    const double maxLine = kMaxLinePoints * kResolutionDpi / 72.0;
    // Title and headings take their own lines above the rows.
    return std::min(maxLine, area.height() / (lines + kTitleScale + 1 + 2 * kHeadingGap));
}

ReportPageLayout::ReportPageLayout(const ReportTable& table, ColumnMeasure* measured)
    : d(std::make_unique<Private>(table))
{
    d->pages = drawnPages(table);
    setUp(table);

    // Only the rows not measured yet are measured now: a reader that measured its rows as they
    // arrived leaves nothing to do.
    ColumnMeasure own;
    ColumnMeasure& measure = measured ? *measured : own;
    measure.update(table);
    d->columns = d->place(table, shareWidths(measure.d->widths, d->area.width()));
    for (const ReportTable& subreport : table.subreports)
        d->subreportColumns.append(d->measure(subreport));
}

ReportPageLayout::ReportPageLayout(const ReportTable& table, qsizetype rowCount, ColumnMeasure& measured)
    : d(std::make_unique<Private>(table))
{
    d->pages = drawnPages(table, rowCount);
    setUp(table);
    measured.d->follow(table, false); // the headings, when no row came
    d->columns = d->place(table, shareWidths(measured.d->widths, d->area.width()));
    for (const ReportTable& subreport : table.subreports)
        d->subreportColumns.append(d->measure(subreport));
}

void ReportPageLayout::setUp(const ReportTable& table)
{
    d->page = pageLayout(table.landscape);
    d->area = d->page.paintRectPixels(kResolutionDpi).toRectF();
    d->line = lineHeight(table, d->area);
    d->padding = d->line * kCellPadding;
    d->rowFont = makeFont(d->line * kFontToLine, false);
    d->boldFont = makeFont(d->line * kFontToLine, true);
    d->titleFont = makeFont(d->line * kTitleScale * kFontToLine, true);
    d->rowText = FastText(d->rowFont);
    d->boldText = FastText(d->boldFont);
    d->titleText = FastText(d->titleFont);
}

// The columns of one table: the widest text of each over all its rows, measured once.
QList<ReportPageLayout::Column> ReportPageLayout::Private::measure(const ReportTable& shown)
{
    const qsizetype count = shown.columns.size();
    QList<double> headings(count, 0.0);
    for (qsizetype c = 0; c < count; ++c)
        headings[c] = boldText.width(headingOf(shown.columns.at(c))) + padding;
    ColumnWidths widths;
    widths.start(headings);
    for (const QVariantList& row : shown.rows) {
        for (qsizetype c = 0; c < count && c < row.size(); ++c)
            widths.measure(c, row.at(c), rowText.valueWidth(row.at(c)) + padding);
    }
    return place(shown, shareWidths(widths, area.width()));
}

// The columns of one table side by side at these widths.
QList<ReportPageLayout::Column> ReportPageLayout::Private::place(const ReportTable& shown,
                                                                 const QList<double>& widths)
{
    const qsizetype count = shown.columns.size();
    QList<Column> result;
    double x = 0;
    for (qsizetype c = 0; c < count; ++c) {
        Column column;
        column.left = x;
        column.width = widths.at(c);
        column.alignRight = ExportText::isNumeric(shown.columns.at(c).type);
        x += column.width;
        result.append(column);
    }
    return result;
}

ReportPageLayout::~ReportPageLayout() = default;

QPageLayout ReportPageLayout::pageLayout(bool landscape)
{
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QPageLayout ReportPageLayout::pageLayout() const
{
    return d->page;
}

QSizeF ReportPageLayout::pageSize() const
{
    return d->page.fullRectPixels(kResolutionDpi).size().toSizeF();
}

QRectF ReportPageLayout::printableArea() const
{
    return d->area;
}

int ReportPageLayout::pageCount() const
{
    return int(d->pages.size());
}

const QList<ReportPage>& ReportPageLayout::pages() const
{
    return d->pages;
}

// A text in its box: each line cut with an ellipsis when it is wider than the box, the lines of a
// text with line breaks one under the other. A `whole` value (a number, a date) is never cut: one
// wider than the box fills it with kNoRoom characters.
void ReportPageLayout::Private::drawText(QPainter& painter, FastText& text, double left, double width,
                                         double y, double lineHeight, const QString& value,
                                         Qt::Alignment align, bool whole) const
{
    if (value.isEmpty() || width <= 0)
        return;
    if (hasLineBreakOrControl(value)) {
        // The lines share the row's height, each drawn at that share of the font's size.
        const QStringList lines = cellLines(value);
        if (lines.size() == 1) {
            drawLine(painter, text, left, width, y, lineHeight, lines.front(), align, false);
            return;
        }
        const double scale = 1.0 / double(lines.size());
        painter.save();
        painter.translate(left, y);
        painter.scale(scale, scale);
        for (qsizetype k = 0; k < lines.size(); ++k)
            drawLine(painter, text, 0, width / scale, double(k) * lineHeight, lineHeight, lines.at(k), align,
                     true);
        painter.restore();
        return;
    }
    drawLine(painter, text, left, width, y, lineHeight, value, align, false, whole);
}

// One line of text without line breaks in its box; `now` as for FastText::draw, `whole` as for
// drawText.
void ReportPageLayout::Private::drawLine(QPainter& painter, FastText& text, double left, double width,
                                         double y, double lineHeight, const QString& value,
                                         Qt::Alignment align, bool now, bool whole) const
{
    if (value.isEmpty())
        return;
    const double baseline = y + (lineHeight + text.ascent() - text.descent()) / 2;
    auto originOf = [&](double advance) {
        double x = left;
        if (align & Qt::AlignRight)
            x = left + width - advance;
        else if (align & Qt::AlignHCenter)
            x = left + (width - advance) / 2;
        return QPointF(x, baseline);
    };
    // Kept for the page's glyph run when it can be, else drawn now (always when `now`, as under a
    // painter's transform).
    FastText::Cut part;
    if (text.cut(value, width, &part)) {
        if (whole && part.kept < value.size()) {
            drawLine(painter, text, left, width, y, lineHeight, text.noRoom(width), align, now);
            return;
        }
        if (!now)
            text.place(originOf(part.advance), value, part);
        else if (part.kept > 0 || part.ellipsis)
            text.drawShaped(painter, originOf(part.advance),
                            value.left(part.kept) + (part.ellipsis ? QString(kEllipsis) : QString()));
        return;
    }
    const FastText::Shaped& shaped = text.shaped(value, width);
    if (whole && shaped.shown != value) {
        drawLine(painter, text, left, width, y, lineHeight, text.noRoom(width), align, now);
        return;
    }
    if (!shaped.shown.isEmpty())
        text.drawShaped(painter, originOf(shaped.advance), shaped.shown);
}

void ReportPageLayout::drawPage(QPainter& painter, int number) const
{
    draw(painter, number, nullptr);
}

void ReportPageLayout::drawPage(QPainter& painter, int number, const QList<QVariantList>& rows) const
{
    draw(painter, number, &rows);
}

// Draws a page; the rows of the report's own pages come from ownRows when given (the page's
// rows alone), else from the table.
void ReportPageLayout::draw(QPainter& painter, int number, const QList<QVariantList>* ownRows) const
{
    if (number < 1 || number > d->pages.size())
        return;
    const ReportPage& page = d->pages.at(number - 1);
    const bool own = page.subreport < 0 || page.subreport >= d->table.subreports.size();
    const ReportTable& table = own ? d->table : d->table.subreports.at(page.subreport);
    const QList<QVariantList>& rows = own && ownRows ? *ownRows : table.rows;
    const int offset = own && ownRows ? page.firstRow : 0;
    const QList<Column>& columns = own ? d->columns : d->subreportColumns.at(page.subreport);
    const double width = d->area.width();
    const double line = d->line;
    const double pad = d->padding;
    double y = 0;

    painter.setFont(d->titleFont);
    const double titleLine = line * kTitleScale;
    d->drawText(painter, d->titleText, 0, width, y, titleLine, table.title, Qt::AlignLeft);
    y += titleLine + line * kHeadingGap;

    auto cell = [&](FastText& font, const Column& column, const QString& text, bool whole) {
        d->drawText(painter, font, column.left + pad / 2, std::max(0.0, column.width - pad), y, line, text,
                    column.alignRight ? Qt::AlignRight : Qt::AlignLeft, whole);
    };
    painter.setFont(d->boldFont);
    for (qsizetype c = 0; c < columns.size(); ++c)
        cell(d->boldText, columns.at(c), headingOf(table.columns.at(c)), false);
    y += line;
    painter.drawLine(QPointF(0, y), QPointF(width, y));
    y += line * kHeadingGap;

    painter.setFont(d->rowFont);
    for (int r = page.firstRow; r < page.firstRow + page.rowCount && r - offset < rows.size(); ++r) {
        const QVariantList& row = rows.at(r - offset);
        for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c)
            cell(d->rowText, columns.at(c), ExportText::cellText(row.at(c)),
                 ExportText::showsWhole(row.at(c)));
        y += line;
    }

    const QString footer = QStringLiteral("Page %1 of %2").arg(page.number).arg(d->pages.size());
    d->drawText(painter, d->rowText, 0, width, d->area.height() - line, line, footer, Qt::AlignHCenter);
    d->titleText.flush(painter);
    d->boldText.flush(painter);
    d->rowText.flush(painter);
}
