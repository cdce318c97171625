#pragma once

#include <QIcon>

namespace desk {

// The station's own icon (a lit doorway in a block of flats) in the sizes
// title bars, task bars and switchers ask for.
QIcon StationIcon();

} // namespace desk
