#pragma once
// One run: its settings, taken from the job when the run starts, and its statistics. The
// run's driver makes one per run and hands it to every part of the run that reads a setting
// or counts, so that a new run starts from nothing in one line and a test builds its own.
#include <QString>
#include <QtGlobal>

#include "model/run_counts.h"

namespace qv {

struct BackupJob;

struct RunSettings {
  qint64 sizeLimitBytes = -1;  // files above it are left out; -1: no limit
  bool encrypt = false;        // the archive of a compressed run is encrypted
  QString password;            // the archive password

  // The settings of a run of job: the size limit only when switched on and within range.
  static RunSettings Of(const BackupJob& job);
};

struct RunContext {
  RunSettings settings;
  RunCounts counts;
};

}  // namespace qv
