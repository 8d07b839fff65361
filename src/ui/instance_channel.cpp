/*
 * Carries a request from a later start to the running window and the answer back over a local
 * socket. Both directions use one frame: a four-byte mark, a big-endian 32-bit length, and the
 * names in UTF-8 separated by NUL. InstanceServer collects bytes per connection until a request is
 * complete, calls raise_ or runJobs_, answers and disconnects. AskRunningInstance is the blocking
 * other side, held to one deadline for all its steps. Both ends check the peer's user id before
 * they read or send a name.
 */
#include "ui/instance_channel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include "platform/data_folder.h"
#include "platform/own_files.h"
#include "platform/peer_credentials.h"
#include "platform/private_temp.h"

namespace qv::ui {
namespace {

constexpr char kRequestMark[] = "QVR1";
constexpr char kAnswerMark[] = "QVA1";
constexpr qsizetype kMarkSize = 4;
constexpr qsizetype kHeadSize = kMarkSize + 4;
// Far more than any command line of job names.
constexpr quint32 kMaxPayload = 1024 * 1024;
// How long a connection may take to send its request.
constexpr int kRequestMs = 5000;
// Socket paths longer than this do not fit the address of a local socket.
constexpr qsizetype kMaxSocketPath = 100;

// {"ab", "c"} gives the mark, the length 4 and the payload "ab", NUL, "c", 12 bytes in all. A list
// of nothing but empty names encodes like an empty list, which as a request means "come to the
// front".
QByteArray Encode(const char* mark, const QStringList& names) {
  QByteArray payload;
  bool first = true;
  for (const QString& name : names) {
    if (name.isEmpty()) continue;  // an empty name names nothing
    if (!first) payload.append('\0');
    payload.append(name.toUtf8());
    first = false;
  }
  QByteArray bytes(mark, kMarkSize);
  char size[4];
  qToBigEndian(static_cast<quint32>(payload.size()), size);
  bytes.append(size, 4);
  bytes.append(payload);
  return bytes;
}

std::optional<QStringList> Decode(const char* mark, const QByteArray& bytes, bool* broken) {
  *broken = false;
  // Only the bytes that have arrived are compared: "QV" is a good start and waits for more, while
  // "QX" is broken at once.
  const qsizetype head = std::min(bytes.size(), kMarkSize);
  if (bytes.left(head) != QByteArray(mark, head)) {
    *broken = true;
    return std::nullopt;
  }
  if (bytes.size() < kHeadSize) return std::nullopt;
  const quint32 size = qFromBigEndian<quint32>(bytes.constData() + kMarkSize);
  // Tested as soon as the head is there, so an oversized message is refused without waiting for
  // its payload. Exactly kMaxPayload bytes are still accepted.
  if (size > kMaxPayload) {
    *broken = true;
    return std::nullopt;
  }
  if (bytes.size() < kHeadSize + static_cast<qsizetype>(size)) return std::nullopt;
  QStringList names;
  const QByteArray payload = bytes.mid(kHeadSize, size);
  // Splitting an empty payload would give one empty name instead of none.
  if (payload.isEmpty()) return names;
  for (const QByteArray& part : payload.split('\0')) names << QString::fromUtf8(part);
  return names;
}

}  // namespace

// The absolute path is hashed, so both starts reach the same name however the data folder was
// written. The name always has 32 characters; with the "/" before it, a runtime folder of up to 67
// encoded bytes stays within kMaxSocketPath.
QString InstanceSocketPath() {
  const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(AbsolutePath(DataFolder())),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16);
  const QString name = QStringLiteral("quorvane-%1.socket").arg(QString::fromLatin1(digest));
  const QString runtime = UserRuntimeFolder();
  if (!runtime.isEmpty()) {
    QString path = runtime + QLatin1Char('/') + name;
    if (QFile::encodeName(path).size() <= kMaxSocketPath) return path;
  }
  // The system temporary folder is everyone's: anybody could bind a name there first. The
  // user's own folder in it is closed to others (and refused when it is not).
  const QString folder = UserTempFolder();
  if (folder.isEmpty()) return {};
  return folder + QLatin1Char('/') + name;
}

QByteArray EncodeRequest(const QStringList& names) { return Encode(kRequestMark, names); }
QByteArray EncodeAnswer(const QStringList& unknownNames) {
  return Encode(kAnswerMark, unknownNames);
}

namespace {

// The other end runs as this user: a stranger gets no names and gives no answers.
bool PeerIsThisUser(const QLocalSocket& socket, const PeerUserReader& reader) {
  const qintptr descriptor = socket.socketDescriptor();
  // A user id that cannot be read counts as a stranger.
  const std::optional<uint> peer = reader ? reader(descriptor) : PeerUserId(descriptor);
  return peer && *peer == OwnUserId();
}

}  // namespace
std::optional<QStringList> DecodeRequest(const QByteArray& bytes, bool* broken) {
  return Decode(kRequestMark, bytes, broken);
}
std::optional<QStringList> DecodeAnswer(const QByteArray& bytes, bool* broken) {
  return Decode(kAnswerMark, bytes, broken);
}

InstanceServer::InstanceServer(std::function<void()> raise,
                               std::function<QStringList(const QStringList& names)> runJobs,
                               QObject* parent)
    : QObject(parent), raise_(std::move(raise)), runJobs_(std::move(runJobs)) {
  // Must be set before listen, which creates the socket with these access rights.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

bool InstanceServer::Listen(const QString& path) {
  if (path.isEmpty()) return false;
  // A socket file left behind would make listen fail because the address is in use.
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // Each socket deletes itself once disconnected, whichever side ends the connection.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(*socket, peerUser_)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A client that says nothing (or too little) is dropped after a while.
    QTimer::singleShot(kRequestMs, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // A request may come in pieces; what has arrived so far is kept on the socket itself and
      // goes away with it.
      QByteArray bytes = socket->property("request").toByteArray() + socket->readAll();
      bool broken = false;
      const std::optional<QStringList> names = DecodeRequest(bytes, &broken);
      if (broken) {
        socket->abort();
        return;
      }
      if (!names) {
        socket->setProperty("request", bytes);
        return;
      }
      // Bytes that arrive later must not run the request a second time, even if a callback lets
      // events be handled.
      socket->disconnect(this);
      QStringList unknown;
      if (names->isEmpty()) {
        if (raise_) raise_();
      } else if (runJobs_) {
        unknown = runJobs_(*names);
      }
      socket->write(EncodeAnswer(unknown));
      // Pending data is still written before the socket closes, so the answer is not cut off.
      socket->disconnectFromServer();
    });
  }
}

std::optional<QStringList> AskRunningInstance(const QString& path, const QStringList& names,
                                              int timeoutMs, const PeerUserReader& peerUser) {
  if (path.isEmpty()) return std::nullopt;
  // One time limit for all steps: of 2000 ms, a connection that took 500 ms leaves 1500 ms for
  // sending and for the answer.
  QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
  if (!PeerIsThisUser(socket, peerUser)) return std::nullopt;
  socket.write(EncodeRequest(names));
  if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return std::nullopt;
  QByteArray bytes;
  for (;;) {
    bool broken = false;
    std::optional<QStringList> answer = DecodeAnswer(bytes, &broken);
    // A broken answer returns an empty optional, just like no answer at all.
    if (answer || broken) return answer;
    // The buffer is looked at again after a failed wait, because the server closes right after
    // answering and its last bytes may already be here.
    if (socket.bytesAvailable() == 0 &&
        (deadline.hasExpired() ||
         !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) &&
        socket.bytesAvailable() == 0)
      return std::nullopt;
    bytes += socket.readAll();
  }
}

}  // namespace qv::ui
