#pragma once
// Run logs on screen: the desktop's viewer for text files when there is one, else a
// read-only window of the program's own.
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QLabel;

namespace qv::ui {

// A read-only window showing one run log, over its owner's window; 關閉 or Esc closes it and it
// deletes itself when closed.
class LogViewer : public QDialog {
  Q_OBJECT
 public:
  LogViewer(const QString& path, const QString& text, bool truncated, QWidget* parent = nullptr);

  QPlainTextEdit* txtLog = nullptr;
  QLabel* lblNote = nullptr;
  QSize sizeHint() const override { return {760, 520}; }
};

// Shows the log at path in a LogViewer, or a warning when it cannot be read.
void ShowLogViewer(QWidget* parent, const QString& path);

// Opens a run log: with the desktop's default application for its type when the desktop
// names one and starts it without error, otherwise in a LogViewer. Returns at once; the
// desktop is asked in the background.
void OpenRunLog(QWidget* parent, const QString& path);

}  // namespace qv::ui
