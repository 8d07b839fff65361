#pragma once
// The window program answers later starts on the same data folder through a local socket:
// a start without job names brings the running window to the front, a start with names
// hands them over to be run there.
#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv::ui {

// The socket path of the data folder's window program: in the user's runtime folder, named
// after a digest of the data folder's path (two data folders, two windows). Where that path
// would be too long for a socket, in the user's own folder of the system temporary folder;
// empty when neither is to be had.
QString InstanceSocketPath();

// The user id at the other end of a connected socket (PeerUserId unless a test says
// otherwise). Either end talks only to a peer of its own user.
using PeerUserReader = std::function<std::optional<uint>(qintptr descriptor)>;

// The bytes on the socket. A request asks to come to the front (no names) or to run the
// names; the answer lists the names that match no job. Names never hold a NUL (they come from
// the command line), so NUL separates them; empty names are left out.
QByteArray EncodeRequest(const QStringList& names);
QByteArray EncodeAnswer(const QStringList& unknownNames);
// Decodes a complete message from the start of bytes. Nothing while more bytes are needed;
// a message that can never be complete (wrong start, too long) gives an empty optional and
// sets *broken.
std::optional<QStringList> DecodeRequest(const QByteArray& bytes, bool* broken);
std::optional<QStringList> DecodeAnswer(const QByteArray& bytes, bool* broken);

// Listens for later starts while the window program holds the data folder's lock.
class InstanceServer : public QObject {
  Q_OBJECT
 public:
  // raise: bring the window to the front. runJobs: queue the names to run, returning those
  // that match no job.
  InstanceServer(std::function<void()> raise,
                 std::function<QStringList(const QStringList& names)> runJobs,
                 QObject* parent = nullptr);
  // Call only while holding the lock: a socket left by a killed instance is replaced.
  bool Listen(const QString& path);
  // How the user of a connection is read; the system's answer when empty.
  void SetPeerUserReader(PeerUserReader reader) { peerUser_ = std::move(reader); }

 private:
  void Accept();

  QLocalServer server_;
  std::function<void()> raise_;
  std::function<QStringList(const QStringList&)> runJobs_;
  PeerUserReader peerUser_;
};

// A later start: asks the running window program to come to the front or to run names.
// The names it does not know, or nothing when no window answered within timeoutMs or the
// socket is another user's (then nothing is sent). peerUser: as for the server.
std::optional<QStringList> AskRunningInstance(const QString& path, const QStringList& names,
                                              int timeoutMs, const PeerUserReader& peerUser = {});

}  // namespace qv::ui
