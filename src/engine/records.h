#pragma once
// The job record and the file record the engine works on.
#include "model/backup_job.h"
#include "util/file_record.h"
