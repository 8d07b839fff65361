/*
 * Supplies the program's icons, some painted in code and the others taken from the application's
 * current style. The paint functions draw in a space of 32 by 32 units, and one template scales
 * that drawing to each pixmap size. Painted icons are created on first use and then kept, so the
 * QApplication must exist before the first call.
 */
#include "ui/app_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace qv::ui {
namespace {

// Draws one picture at the usual icon sizes.
template <typename Paint>
QIcon Drawn(Paint paint) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the paint functions ignore the pixel size: at 48 pixels the factor is 1.5, so a pen 3
    // units wide becomes 4.5 pixels.
    p.scale(size / 32.0, size / 32.0);
    paint(p);
    // Ends painting here so that the pixmap has no active painter when the icon takes it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A drive-like box with a curved arrow: a backup going round.
void PaintProgram(QPainter& p) {
  p.setPen(QPen(QColor(24, 84, 60), 1.5));
  p.setBrush(QColor(49, 143, 111));
  p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
  QPen arrow(QColor(250, 243, 221), 3.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(arrow);
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
  // arc starts at 30 degrees and spans 280, which leaves a gap of 80 degrees on the right.
  p.drawArc(QRectF(8, 8, 16, 16), 30 * 16, 280 * 16);
  QPainterPath head;
  head.moveTo(22.5, 5.5);
  head.lineTo(26.5, 12.5);
  head.lineTo(18.5, 12.0);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 243, 221));
  p.drawPath(head);
}

void PaintJob(QPainter& p) {
  p.setPen(QPen(QColor(140, 100, 20), 1.2));
  p.setBrush(QColor(240, 200, 90));
  p.drawRoundedRect(QRectF(3, 9, 26, 19), 2, 2);
  p.drawRoundedRect(QRectF(3, 5, 11, 6), 1.5, 1.5);
  p.setPen(QPen(QColor(49, 143, 111), 3, Qt::SolidLine, Qt::RoundCap));
  // All three strokes end at (16, 23), the tip of the arrow, so moving it means changing that
  // point in each.
  p.drawLine(QPointF(16, 13), QPointF(16, 23));
  p.drawLine(QPointF(12, 19), QPointF(16, 23));
  p.drawLine(QPointF(20, 19), QPointF(16, 23));
}

void PaintLog(QPainter& p) {
  p.setPen(QPen(QColor(90, 90, 90), 1.2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 3, 20, 26));
  p.setPen(QPen(QColor(49, 105, 79), 1.6));
  // Draws four lines, at y = 9, 13, 17 and 21; the next value, 25, is past the limit.
  for (int y = 9; y <= 23; y += 4) p.drawLine(QPointF(9.5, y), QPointF(22.5, y));
}

QIcon Standard(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

}  // namespace

QIcon ProgramIcon() {
  // Painted on the first call only; later calls return a copy that shares the same image data.
  static const QIcon icon = Drawn(PaintProgram);
  return icon;
}

QIcon JobRowIcon() {
  static const QIcon icon = Drawn(PaintJob);
  return icon;
}

QIcon LogRowIcon() {
  static const QIcon icon = Drawn(PaintLog);
  return icon;
}

QIcon ToolbarIcon(ToolIcon which) {
  switch (which) {
    case ToolIcon::RunChecked:
      return Standard(QStyle::SP_MediaPlay);
    case ToolIcon::EditJobs:
      return Standard(QStyle::SP_FileDialogNewFolder);
    case ToolIcon::ShowLogs:
      return LogRowIcon();
    case ToolIcon::Options:
      return Standard(QStyle::SP_FileDialogDetailedView);
    case ToolIcon::Export:
      return Standard(QStyle::SP_DialogSaveButton);
    case ToolIcon::Import:
      return Standard(QStyle::SP_DialogOpenButton);
    case ToolIcon::About:
      return Standard(QStyle::SP_MessageBoxInformation);
    case ToolIcon::Exit:
      return Standard(QStyle::SP_DialogCloseButton);
  }
  // A value without a case gets a null icon. As the switch has no default, compilers can warn when
  // a new enumerator is left out.
  return {};
}

}  // namespace qv::ui
