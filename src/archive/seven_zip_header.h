#pragma once
// The entries of a 7z archive read from the archive's own header, without the archiver
// program: exactly what the program's technical listing reports for them. Only a header
// understood in full is read (plain or packed with LZMA, every checksum right, nothing
// encrypted, no property it does not know); for anything else the answer is "not read",
// and the caller asks the program.
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "archive/archive_listing.h"

namespace qv {

// From an archive file on disk.
std::optional<ArchiveListing> ReadSevenZipHeader(const QString& archivePath);

// From the whole archive in memory. The program shows every time at the zone's offset of
// the moment of listing (not the file's own): utcOffsetSeconds is that offset.
std::optional<ArchiveListing> ParseSevenZipArchive(QByteArrayView archive, qint64 utcOffsetSeconds);

// The local zone's offset from UTC now, in seconds.
qint64 CurrentUtcOffsetSeconds();

}  // namespace qv
