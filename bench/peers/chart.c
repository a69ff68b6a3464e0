/* chart: draws the summary written by bench/peers/run as one panel per measure, a bar per tool
 * (the median) with a line over its min-max range, the median written after it.
 *
 *   chart SUMMARY.tsv OUT.png "title" "subtitle"
 *
 * SUMMARY.tsv: lines starting with '#' and the header line are skipped; the others are
 * measure, label, unit, tool, runs, median, min, max, edita_ratio (tab-separated; "NA" where
 * there is no figure). Panels and bars keep the order in which the file lists them; the ratios
 * printed under a panel are edita's median over each other tool's, the floors left out.
 */
#include <cairo.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxMeasures = 16, kMaxTools = 8, kColumns = 3 };

typedef struct {
  char tool[32];
  double median, min, max, ratio; /* NAN where the file says NA */
} TBar;

typedef struct {
  char key[32], label[96], unit[16];
  TBar bars[kMaxTools];
  int barCount;
} TMeasure;

static TMeasure gMeasures[kMaxMeasures];
static int gMeasureCount;

static double Number(const char* text) { return strcmp(text, "NA") == 0 ? NAN : atof(text); }

static int Read(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  char line[512];
  while (fgets(line, sizeof line, file)) {
    if (line[0] == '#' || strncmp(line, "measure\t", 8) == 0) continue;
    line[strcspn(line, "\r\n")] = '\0';
    char* field[9];
    int n = 0;
    for (char* cursor = line; n < 9;) {
      field[n++] = cursor;
      char* tab = strchr(cursor, '\t');
      if (tab == NULL) break;
      *tab = '\0';
      cursor = tab + 1;
    }
    if (n < 9) continue;
    TMeasure* m = NULL;
    for (int i = 0; i < gMeasureCount; ++i)
      if (strcmp(gMeasures[i].key, field[0]) == 0) m = &gMeasures[i];
    if (m == NULL) {
      if (gMeasureCount == kMaxMeasures) continue;
      m = &gMeasures[gMeasureCount++];
      snprintf(m->key, sizeof m->key, "%s", field[0]);
      snprintf(m->label, sizeof m->label, "%s", field[1]);
      snprintf(m->unit, sizeof m->unit, "%s", field[2]);
    }
    if (m->barCount == kMaxTools) continue;
    TBar* b = &m->bars[m->barCount++];
    snprintf(b->tool, sizeof b->tool, "%s", field[3]);
    b->median = Number(field[5]);
    b->min = Number(field[6]);
    b->max = Number(field[7]);
    b->ratio = Number(field[8]);
  }
  fclose(file);
  return gMeasureCount > 0;
}

static void Color(cairo_t* cr, const char* tool) {
  if (strcmp(tool, "edita") == 0)
    cairo_set_source_rgb(cr, 0.12, 0.47, 0.71);
  else if (strcmp(tool, "zenity") == 0)
    cairo_set_source_rgb(cr, 0.95, 0.50, 0.10);
  else if (strcmp(tool, "yad") == 0)
    cairo_set_source_rgb(cr, 0.20, 0.63, 0.20);
  else
    cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
}

static void Text(cairo_t* cr, double x, double y, double size, int bold, const char* text) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
}

static void Format(char* out, size_t size, double value) {
  if (isnan(value))
    snprintf(out, size, "n/a");
  else if (value >= 100)
    snprintf(out, size, "%.0f", value);
  else if (value >= 10)
    snprintf(out, size, "%.1f", value);
  else
    snprintf(out, size, "%.2f", value);
}

static void Panel(cairo_t* cr, const TMeasure* m, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  char title[160];
  snprintf(title, sizeof title, "%s (%s)", m->label, m->unit);
  Text(cr, x + 12, y + 24, 15, 1, title);

  /* One slow outlier must not shrink every bar: the scale reaches past the longest median by
   * at most half of it, and longer ranges are cut at the edge with an arrow. */
  double longestMedian = 0, longestRange = 0;
  for (int i = 0; i < m->barCount; ++i) {
    const TBar* b = &m->bars[i];
    if (!isnan(b->median) && b->median > longestMedian) longestMedian = b->median;
    if (!isnan(b->max) && b->max > longestRange) longestRange = b->max;
  }
  double scale = fmax(longestMedian, fmin(longestRange, longestMedian * 1.5));
  if (scale <= 0) scale = 1;
  /* The bars share what the title and the ratios' line leave. */
  const double left = x + 80, right = x + w - 70;
  const double row = fmin((h - 42 - 30) / (m->barCount > 0 ? m->barCount : 1), 34);
  for (int i = 0; i < m->barCount; ++i) {
    const TBar* b = &m->bars[i];
    double top = y + 42 + i * row;
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    Text(cr, x + 12, top + row * 0.55, 12, 0, b->tool);
    if (isnan(b->median)) continue;
    double length = (right - left) * b->median / scale;
    Color(cr, b->tool);
    cairo_rectangle(cr, left, top + 4, fmax(length, 1), row - 10);
    cairo_fill(cr);
    double end = left + length;
    if (!isnan(b->min) && !isnan(b->max)) {
      const int cut = b->max > scale;
      double from = left + (right - left) * b->min / scale;
      double to = left + (right - left) * fmin(b->max, scale) / scale;
      double middle = top + 4 + (row - 10) / 2;
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_set_line_width(cr, 1.2);
      cairo_move_to(cr, from, middle);
      cairo_line_to(cr, to, middle);
      cairo_move_to(cr, from, middle - 5);
      cairo_line_to(cr, from, middle + 5);
      if (cut) {
        cairo_move_to(cr, to - 6, middle - 5);
        cairo_line_to(cr, to, middle);
        cairo_line_to(cr, to - 6, middle + 5);
      } else {
        cairo_move_to(cr, to, middle - 5);
        cairo_line_to(cr, to, middle + 5);
      }
      cairo_stroke(cr);
      end = fmax(end, to);
    }
    char value[32];
    Format(value, sizeof value, b->median);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    Text(cr, end + 6, top + row * 0.55, 12, 0, value);
  }

  char ratios[160] = "";
  size_t used = 0;
  for (int i = 0; i < m->barCount; ++i) {
    const TBar* b = &m->bars[i];
    if (strcmp(b->tool, "edita") == 0 || strncmp(b->tool, "floor", 5) == 0 || isnan(b->ratio)) continue;
    used += (size_t)snprintf(ratios + used, sizeof ratios - used, b->ratio < 0.1 ? "%sedita/%s %.3f" : "%sedita/%s %.2f",
                             used ? "   " : "", b->tool, b->ratio);
    if (used >= sizeof ratios) break;
  }
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, x + 12, y + h - 12, 13, 1, ratios);
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fputs("usage: chart SUMMARY.tsv OUT.png TITLE SUBTITLE\n", stderr);
    return 2;
  }
  if (!Read(argv[1])) {
    fprintf(stderr, "chart: no figures in %s\n", argv[1]);
    return 1;
  }
  const double panelW = 400, panelH = 220, gap = 12, header = 74;
  const int rows = (gMeasureCount + kColumns - 1) / kColumns;
  const int width = (int)(kColumns * panelW + (kColumns + 1) * gap);
  const int height = (int)(header + rows * panelH + (rows + 1) * gap);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
  Text(cr, gap, 30, 20, 1, argv[3]);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  Text(cr, gap, 54, 12.5, 0, argv[4]);
  for (int i = 0; i < gMeasureCount; ++i) {
    int column = i % kColumns, row = i / kColumns;
    Panel(cr, &gMeasures[i], gap + column * (panelW + gap), header + gap + row * (panelH + gap), panelW,
          panelH);
  }
  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "chart: cannot write %s: %s\n", argv[2], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
