#include "platform/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace qv {

std::optional<uint> PeerUserId(qintptr descriptor) {
  if (descriptor < 0) return std::nullopt;
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
          0 ||
      size != sizeof credentials)
    return std::nullopt;
  return static_cast<uint>(credentials.uid);
}

uint OwnUserId() { return static_cast<uint>(::geteuid()); }

}  // namespace qv
