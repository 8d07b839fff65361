#pragma once
// A D-Bus session bus of the test's own (dbus-daemon), and the part of the freedesktop
// notification service the program uses, recording what it is asked to show. For test
// programs that link QtDBus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

namespace qv::test {

// What one Notify call asked for.
struct ShownNotice {
  QString app, icon, summary, body;
  QStringList actions;
  int urgency = -1;
  int timeout = 0;
};

class FakeNotifications : public QDBusVirtualObject {
 public:
  static constexpr uint kFirstId = 41;
  QList<ShownNotice> shown;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantList a = message.arguments();
    if (message.member() != QLatin1String("Notify") || a.size() != 8) return false;
    // The hints arrive as marshalled bytes: a raw handler reads them itself.
    const QVariantMap hints = a[6].canConvert<QDBusArgument>()
                                  ? qdbus_cast<QVariantMap>(a[6].value<QDBusArgument>())
                                  : a[6].toMap();
    shown.append({a[0].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                  a[5].toStringList(), hints.value(QStringLiteral("urgency"), -1).toInt(),
                  a[7].toInt()});
    connection.send(message.createReply(QVariant::fromValue(kFirstId + uint(shown.size()) - 1)));
    return true;
  }
};

class PrivateBus {
 public:
  // False when dbus-daemon is missing or does not start.
  bool Start() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) return false;
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return false;
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  QString Address() const { return address_; }
  QDBusConnection Connect(const QString& name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }
  // Offers the fake service on the bus; false when that failed.
  bool Offer(FakeNotifications& fake) {
    QDBusConnection service = Connect(QStringLiteral("qv-notification-service"));
    return service.isConnected() &&
           service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake) &&
           service.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  // A signal of the notification service, as a click or a close sends it.
  void Emit(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(arguments);
    QDBusConnection(QStringLiteral("qv-notification-service")).send(signal);
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(2000);
  }

 private:
  QProcess daemon_;
  QString address_;
  QStringList names_;
};

}  // namespace qv::test
