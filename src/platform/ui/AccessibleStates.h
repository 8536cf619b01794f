#pragma once

#include <QAccessible>

namespace platform {

// Tells assistive technology that the object's expanded state changed to what its state now says: once to
// Qt's listeners, and once as the state change a screen reader hears on the accessibility bus, which Qt's
// bridge does not pass on for this state.
void TellExpandedChanged(QAccessibleInterface* object);

}  // namespace platform
