/* The reference of the PDF bench: a small cairo program drawing the same table as the bench's
 * report (the nine columns of the mixed table, the same rows, 40 a page, A4 portrait, DejaVu Sans
 * at the same sizes) laid out the same way: each column as wide as its widest text (heading and
 * values, a first pass over the rows), spare width shared out, and when the texts do not fit the
 * widest columns cut down to one common limit, their long texts cut with an ellipsis inside the
 * column. Per page the title, the headings, a rule, the rows (numbers set flush right) and
 * "Page n of m". Texts are measured from a table of the font's advances, as a careful C program
 * would, and drawn with cairo_show_text.
 *
 * usage: cairo_table ROWS OUTPUT-FILE */
#include <cairo-pdf.h>
#include <cairo.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define COLUMNS 9
#define ROWS_PER_PAGE 40
#define POINTS_PER_MM (72.0 / 25.4)
#define SEARCH_STEPS 60
#define ELLIPSIS "\xe2\x80\xa6"

static const char* const headings[COLUMNS] = {"Id",     "Name",    "Units", "Amount", "Day",
                                              "Region", "Product", "Note",  "Status"};
static const int right[COLUMNS] = {1, 0, 1, 1, 0, 0, 0, 0, 0};
static const char* const regions[4] = {"North", "South", "East", "West"};
static const char* const statuses[3] = {"Awaiting the payment confirmation from the bank",
                                        "Paid in full and closed by the accounts team",
                                        "Disputed: the customer asked for a credit note"};

/* The advances of the printable ASCII characters in the current font, and its ellipsis. */
struct Advances
{
    double of[128];
    double ellipsis;
};

static void measureFont(cairo_t* cr, struct Advances* a)
{
    char text[2] = {0, 0};
    cairo_text_extents_t extents;
    memset(a, 0, sizeof(*a));
    for (int c = 32; c < 127; ++c) {
        text[0] = (char)c;
        cairo_text_extents(cr, text, &extents);
        a->of[c] = extents.x_advance;
    }
    cairo_text_extents(cr, ELLIPSIS, &extents);
    a->ellipsis = extents.x_advance;
}

static double widthOf(const struct Advances* a, const char* text)
{
    double x = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; ++c)
        x += a->of[*c & 127];
    return x;
}

/* Days from 1970-01-01 to a civil date (proleptic Gregorian). */
static void civilFromDays(long z, int* y, int* m, int* d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

static void cellText(int row, int column, char* text, size_t size)
{
    switch (column) {
    case 0:
        snprintf(text, size, "%d", row);
        break;
    case 1:
        snprintf(text, size, "Customer %d", row);
        break;
    case 2:
        snprintf(text, size, "%d", row % 977);
        break;
    case 3:
        snprintf(text, size, "%.15g", row * 1.25);
        break;
    case 4: {
        int y, m, d;
        civilFromDays(18262 + row % 2000, &y, &m, &d); /* from 2020-01-01 */
        snprintf(text, size, "%04d-%02d-%02d", y, m, d);
        break;
    }
    case 5:
        snprintf(text, size, "%s", regions[row % 4]);
        break;
    case 6:
        snprintf(text, size, "Product %d", row % 50);
        break;
    case 7:
        snprintf(text, size,
                 "Order %d went by road freight, was signed for at the gate and is filed with the monthly "
                 "statement",
                 row);
        break;
    default:
        snprintf(text, size, "%s", statuses[row % 3]);
        break;
    }
}

/* Widths for columns that want `natural` each in `available` in all, as the report's pages share
 * them out. */
static void shareWidths(const double* natural, const double* floor, double available, double* widths)
{
    double total = 0, floors = 0, high = 0;
    for (int c = 0; c < COLUMNS; ++c) {
        total += natural[c];
        floors += floor[c];
        if (natural[c] > high)
            high = natural[c];
    }
    if (total <= available) {
        for (int c = 0; c < COLUMNS; ++c)
            widths[c] = natural[c] + (available - total) / COLUMNS;
        return;
    }
    if (floors > available) {
        for (int c = 0; c < COLUMNS; ++c)
            widths[c] = available * floor[c] / floors;
        return;
    }
    double low = 0;
    for (int step = 0; step < SEARCH_STEPS; ++step) {
        const double mid = (low + high) / 2;
        double sum = 0;
        for (int c = 0; c < COLUMNS; ++c) {
            const double w = natural[c] < mid ? natural[c] : mid;
            sum += w > floor[c] ? w : floor[c];
        }
        if (sum <= available)
            low = mid;
        else
            high = mid;
    }
    for (int c = 0; c < COLUMNS; ++c) {
        const double w = natural[c] < low ? natural[c] : low;
        widths[c] = w > floor[c] ? w : floor[c];
    }
}

/* Draws a text in its box at the baseline, cut with an ellipsis when wider than the box. */
static void drawCell(cairo_t* cr, const struct Advances* a, const char* text, double left, double box,
                     double baseline, int alignRight, int centre)
{
    char shown[256];
    double advance = widthOf(a, text);
    if (advance > box) {
        const double available = box - a->ellipsis;
        if (available < 0)
            return;
        size_t kept = 0;
        double x = 0;
        while (text[kept] && x + a->of[(unsigned char)text[kept] & 127] < available)
            x += a->of[(unsigned char)text[kept++] & 127];
        memcpy(shown, text, kept);
        strcpy(shown + kept, ELLIPSIS);
        text = shown;
        advance = x + a->ellipsis;
    }
    double at = left;
    if (alignRight)
        at = left + box - advance;
    else if (centre)
        at = left + (box - advance) / 2;
    cairo_move_to(cr, at, baseline);
    cairo_show_text(cr, text);
}

static double baselineOf(cairo_t* cr, double y, double line)
{
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    return y + (line + font.ascent - font.descent) / 2;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s ROWS OUTPUT-FILE\n", argv[0]);
        return 2;
    }
    const int rows = atoi(argv[1]);
    const double width = 210 * POINTS_PER_MM, height = 297 * POINTS_PER_MM, margin = 12 * POINTS_PER_MM;
    const double areaWidth = width - 2 * margin, areaHeight = height - 2 * margin;
    double line = areaHeight / (ROWS_PER_PAGE + 2 + 1.5 + 1 + 0.5);
    if (line > 14)
        line = 14; /* a short page keeps ordinary line spacing */
    const double font = line * 0.72, pad = line * 0.6;
    const int pages = rows == 0 ? 1 : (rows + ROWS_PER_PAGE - 1) / ROWS_PER_PAGE;

    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], width, height);
    cairo_t* cr = cairo_create(surface);
    struct Advances regular, bold;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, font);
    measureFont(cr, &bold);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, font);
    measureFont(cr, &regular);

    /* The widest text of each column over all rows. */
    char text[256];
    double natural[COLUMNS], floor[COLUMNS], widths[COLUMNS], lefts[COLUMNS];
    for (int c = 0; c < COLUMNS; ++c)
        natural[c] = floor[c] = widthOf(&bold, headings[c]) + pad;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            cellText(r, c, text, sizeof(text));
            const double w = widthOf(&regular, text) + pad;
            if (w > natural[c])
                natural[c] = w;
        }
    }
    shareWidths(natural, floor, areaWidth, widths);
    double x = margin;
    for (int c = 0; c < COLUMNS; ++c) {
        lefts[c] = x;
        x += widths[c];
    }

    struct Advances title;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, font * 1.5);
    measureFont(cr, &title);
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        double y = margin;
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, font * 1.5);
        drawCell(cr, &title, "Mixed report", margin, areaWidth, baselineOf(cr, y, line * 1.5), 0, 0);
        y += line * 1.75;
        cairo_set_font_size(cr, font);
        for (int c = 0; c < COLUMNS; ++c)
            drawCell(cr, &bold, headings[c], lefts[c] + pad / 2, widths[c] - pad, baselineOf(cr, y, line),
                     right[c], 0);
        y += line;
        cairo_move_to(cr, margin, y);
        cairo_line_to(cr, width - margin, y);
        cairo_stroke(cr);
        y += line * 0.25;
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, font);
        const double toBaseline = baselineOf(cr, 0, line);
        for (int r = 0; r < ROWS_PER_PAGE && row < rows; ++r, ++row) {
            for (int c = 0; c < COLUMNS; ++c) {
                cellText(row, c, text, sizeof(text));
                drawCell(cr, &regular, text, lefts[c] + pad / 2, widths[c] - pad, y + toBaseline, right[c],
                         0);
            }
            y += line;
        }
        snprintf(text, sizeof(text), "Page %d of %d", page, pages);
        drawCell(cr, &regular, text, margin, areaWidth, margin + areaHeight - line + toBaseline, 0, 1);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
