/*
 * Takes a job's settings for one run, treating a negative size limit as no limit, and adds preview
 * lines directly unless the holder keeps them back.
 */
#include "engine/run_context.h"

#include "engine/preview_walk.h"
#include "model/backup_job.h"

namespace qv {

RunSettings RunSettings::Of(const BackupJob& job) {
  RunSettings s;
  if (job.LimitSize && job.SizeLimitKB >= 0) s.sizeLimitBytes = qint64(job.SizeLimitKB) * 1024;
  s.encrypt = job.Encrypt;
  s.password = job.Password;
  return s;
}

void RunContext::Note(const QString& line) const {
  if (preview == nullptr || (held != nullptr && held->Hold(line, true))) return;
  preview->lines << line;
}

}  // namespace qv
