/*
 * Paints one line of text, shortened anew on each paint to the current width, so a resize needs no
 * extra handling.
 */
#include "ui/controls/text_strip.h"

#include <QPainter>

namespace qv::ui {

TextStrip::TextStrip(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TextStrip::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

QSize TextStrip::sizeHint() const { return {200, fontMetrics().height() + 4}; }
QSize TextStrip::minimumSizeHint() const { return {1, fontMetrics().height() + 4}; }

void TextStrip::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  const QFontMetrics fm = fontMetrics();
  const QString shown = fm.elidedText(text_, Qt::ElideMiddle, width() - 4);
  p.setPen(palette().color(QPalette::WindowText));
  // drawText() takes the baseline, so adding the ascent puts the top of the text at y = 2.
  p.drawText(2, 2 + fm.ascent(), shown);
}

}  // namespace qv::ui
