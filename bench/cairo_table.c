/* The reference of the PDF bench: a small cairo program drawing the same table as the bench's
 * report (the same rows, 40 a page, A4 portrait, DejaVu Sans at the same sizes): per page the
 * title, the headings, a rule, the rows (numbers set flush right, which needs their widths) and
 * "Page n of m".
 *
 * usage: cairo_table ROWS OUTPUT-FILE */
#include <cairo-pdf.h>
#include <cairo.h>

#include <stdio.h>
#include <stdlib.h>

#define COLUMNS 5
#define ROWS_PER_PAGE 40
#define POINTS_PER_MM (72.0 / 25.4)

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s ROWS OUTPUT-FILE\n", argv[0]);
        return 2;
    }
    const int rows = atoi(argv[1]);
    const double width = 210 * POINTS_PER_MM, height = 297 * POINTS_PER_MM, margin = 12 * POINTS_PER_MM;
    const double areaWidth = width - 2 * margin, areaHeight = height - 2 * margin;
    const double line = areaHeight / (ROWS_PER_PAGE + 2 + 1.5 + 1 + 0.5);
    const double font = line * 0.72;
    const char* headings[COLUMNS] = {"Name", "Units", "Amount", "Day", "Region"};
    const int right[COLUMNS] = {0, 1, 1, 0, 0};
    const double share[COLUMNS] = {0.3, 0.15, 0.2, 0.2, 0.15};
    const char* regions[4] = {"North", "South", "East", "West"};
    const int pages = rows == 0 ? 1 : (rows + ROWS_PER_PAGE - 1) / ROWS_PER_PAGE;

    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], width, height);
    cairo_t* cr = cairo_create(surface);
    char text[128];
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        double y = margin;
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, font * 1.5);
        cairo_move_to(cr, margin, y + line * 1.5 * 0.75);
        cairo_show_text(cr, "Bench report");
        y += line * 1.75;
        cairo_set_font_size(cr, font);
        double x = margin;
        for (int c = 0; c < COLUMNS; ++c) {
            cairo_move_to(cr, x + 4, y + line * 0.75);
            cairo_show_text(cr, headings[c]);
            x += areaWidth * share[c];
        }
        y += line;
        cairo_move_to(cr, margin, y);
        cairo_line_to(cr, width - margin, y);
        cairo_stroke(cr);
        y += line * 0.25;
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, font);
        for (int r = 0; r < ROWS_PER_PAGE && row < rows; ++r, ++row) {
            x = margin;
            for (int c = 0; c < COLUMNS; ++c) {
                switch (c) {
                case 0:
                    snprintf(text, sizeof(text), "Customer %d", row);
                    break;
                case 1:
                    snprintf(text, sizeof(text), "%d", row % 977);
                    break;
                case 2:
                    snprintf(text, sizeof(text), "%.15g", row * 1.25);
                    break;
                case 3: {
                    const int day = row % 2000;
                    snprintf(text, sizeof(text), "%04d-%02d-%02d", 2020 + day / 365, 1 + day % 365 / 31 % 12,
                             1 + day % 28);
                    break;
                }
                default:
                    snprintf(text, sizeof(text), "%s", regions[row % 4]);
                    break;
                }
                const double box = areaWidth * share[c];
                double at = x + 4;
                if (right[c]) {
                    cairo_text_extents_t extents;
                    cairo_text_extents(cr, text, &extents);
                    at = x + box - 4 - extents.x_advance;
                }
                cairo_move_to(cr, at, y + line * 0.75);
                cairo_show_text(cr, text);
                x += box;
            }
            y += line;
        }
        snprintf(text, sizeof(text), "Page %d of %d", page, pages);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        cairo_move_to(cr, margin + (areaWidth - extents.x_advance) / 2, height - margin - line * 0.25);
        cairo_show_text(cr, text);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
