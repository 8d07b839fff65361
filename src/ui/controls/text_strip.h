#pragma once
// One line of text drawn at (2, 2) into a strip of the progress panel; a text wider than
// the strip loses its middle, so both the start of a path and its file name stay visible.
#include <QString>
#include <QWidget>

namespace qv::ui {

class TextStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TextStrip(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace qv::ui
