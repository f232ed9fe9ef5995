#pragma once

#include <QIcon>
#include <QPixmap>

namespace res {

// The program's own pictures, drawn here rather than shipped as files.
QPixmap LoadBitmap(int id); // IDB_BANNER: 688 x 57
QIcon LoadIcon(int id);     // IDI_MAIN, IDI_ABOUT

} // namespace res
