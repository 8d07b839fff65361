/*
 * Takes the size limit and the encryption settings from a job, leaving the other run settings at
 * their defaults.
 */
#include "engine/run_context.h"

#include "model/backup_job.h"

namespace qv {

RunSettings RunSettings::Of(const BackupJob& job) {
  RunSettings s;
  if (job.LimitSize && job.SizeLimitKB >= 0) s.sizeLimitBytes = qint64(job.SizeLimitKB) * 1024;
  s.encrypt = job.Encrypt;
  s.password = job.Password;
  return s;
}

}  // namespace qv
