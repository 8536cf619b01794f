#include "platform/ui/AccessibleStates.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace platform {

namespace {

// An object on the accessibility bus as AT-SPI names it: the application's bus name and the object's path.
struct BusReference {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const BusReference& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BusReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

}  // namespace

}  // namespace platform

Q_DECLARE_METATYPE(platform::BusReference)

namespace platform {

namespace {

// Qt's bridge names each object by its accessible id under this path, and the application by "root".
const QString kObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

// The state change as Qt's bridge sends the states it does pass on, on the bridge's own connection, so that
// a screen reader takes it for the object it already knows. Nothing is sent without that bridge (offscreen).
void SendStateChanged(QAccessibleInterface* object, const QString& state, bool value) {
  QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
  auto* bridge = integration != nullptr ? dynamic_cast<QSpiAccessibleBridge*>(integration->accessibility()) : nullptr;
  if (bridge == nullptr) return;
  const QDBusConnection connection = bridge->dBusConnection();
  if (!connection.isConnected()) return;
  static const bool registered = [] {
    qDBusRegisterMetaType<BusReference>();
    return true;
  }();
  (void)registered;
  const QString path = kObjectPathPrefix + QString::number(QAccessible::uniqueId(object));
  const BusReference source{connection.baseService(), QDBusObjectPath(path)};
  const BusReference application{connection.baseService(), QDBusObjectPath(kObjectPathPrefix + QStringLiteral("root"))};
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
  signal << state << (value ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(source)))
         << QVariant::fromValue(application);
  connection.send(signal);
}

}  // namespace

void TellExpandedChanged(QAccessibleInterface* object) {
  if (object == nullptr || !QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.expanded = true;
  changed.collapsed = true;
  QAccessibleStateChangeEvent event(object, changed);
  QAccessible::updateAccessibility(&event);
  SendStateChanged(object, QStringLiteral("expanded"), object->state().expanded);
}

}  // namespace platform
