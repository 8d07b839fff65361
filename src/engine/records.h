#pragma once
// The job record and the file record the engine works on.
#include "model/backup_job.h"
#include "platform/file_record.h"
