#include "archive/seven_zip_runner.h"

#include "archive/seven_zip_locator.h"
#include "platform/process_runner.h"

namespace qv {
namespace {

QString OperationArgument(SevenZipOperation op) {
  switch (op) {
    case SevenZipOperation::Add:
      return QStringLiteral("a");
    case SevenZipOperation::Extract:
      return QStringLiteral("x");
    case SevenZipOperation::Test:
      return QStringLiteral("t");
    case SevenZipOperation::List:
      break;
  }
  return QStringLiteral("l");
}

}  // namespace

QStringList SevenZipArguments(const SevenZipOptions& o) {
  const bool add = o.operation == SevenZipOperation::Add;
  // UTF-8 console and list files, no progress indicator, names taken literally.
  QStringList args{OperationArgument(o.operation), QStringLiteral("-sccUTF-8"),
                   QStringLiteral("-scsUTF-8"), QStringLiteral("-bd"), QStringLiteral("-spd")};
  if (o.operation == SevenZipOperation::List) args.append(QStringLiteral("-slt"));
  // Symbolic links are stored as links, never followed.
  if (add) args.append(QStringLiteral("-snl"));
  args.append(o.switches);
  // A bare "-p" makes "a" read the password from standard input; when reading, it is the
  // empty password, given so that the program never waits for one nobody types.
  if (add == o.password.has_value()) args.append(QStringLiteral("-p"));
  // The list names every file: no "-r", with which the program would also take same-named
  // files from every subfolder.
  if (add) args.append(QStringLiteral("-i@") + o.listFile);
  args.append(QStringLiteral("--"));
  args.append(o.archive);
  args.append(o.names);
  return args;
}

SevenZipResult RunSevenZip(const SevenZipOptions& o) {
  SevenZipResult result;
  ProcessRequest req;
  req.program = SevenZipProgram();
  if (req.program.isEmpty()) return result;
  req.arguments = SevenZipArguments(o);
  req.workingFolder = o.workingFolder;
  req.cancel = o.cancel;
  req.creationMask = o.creationMask;
  req.outputLimit = o.outputLimit;
  if (o.password) req.standardInput = o.password->toUtf8() + '\n';
  QByteArray pending;
  if (o.onLine) {
    req.onOutput = [&](const QByteArray& chunk) {
      pending += chunk;
      qsizetype start = 0;
      for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1) {
        QByteArray line = pending.mid(start, nl - start);
        if (line.endsWith('\r')) line.chop(1);
        o.onLine(line);
      }
      pending.remove(0, start);
    };
  } else {
    req.onOutput = o.onOutput;
  }
  ProcessResult r = RunProcess(req);
  req.standardInput.fill('\0');
  if (o.onLine && !pending.isEmpty()) o.onLine(pending);
  result.exitCode = r.exitCode;
  result.output = std::move(r.output);
  if (r.canceled)
    result.status = SevenZipStatus::Stopped;
  else if (r.ok())
    result.status = SevenZipStatus::Done;
  else if (r.started && !r.crashed && r.exitCode == 1)
    result.status = SevenZipStatus::Warnings;
  else
    result.status = SevenZipStatus::Failed;
  return result;
}

}  // namespace qv
